#pragma once
// VolumeSelector: the directory dialog's volume selector, a combo box of the mounted volumes a
// disc is picked from (see volumes.h). It shows the volume of the directory list's directory and
// tells when the user picks another. UI thread only.

#include <QComboBox>
#include <QString>

class VolumeSelector : public QComboBox {
    Q_OBJECT
public:
    explicit VolumeSelector(QWidget *parent = nullptr);

    // Selects the volume `directory` lies on (native or "/" separators), adding it to the
    // choices when it is not among them (a kind normally left out, or mounted since).
    void showVolumeOf(const QString &directory);

    // Mount point of the volume shown ("/" separators).
    QString currentRoot() const;

    // Mount point shown in `index`.
    QString rootAt(int index) const;

    void showPopup() override;

protected:
    void showEvent(QShowEvent *event) override;

signals:
    // The user picked the volume mounted at `rootPath`.
    void volumePicked(const QString &rootPath);

private:
    void fill();
    int indexOfRoot(const QString &rootPath) const;
    int addVolume(const QString &rootPath, const QString &label);

    bool iconsShown_ = false; // shown once: the choices carry the drive icon from then on
};
