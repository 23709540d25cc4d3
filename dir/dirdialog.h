#pragma once
// TForm2: the directory dialog that sets the main window's DVD directory. A volume selector and
// a directory list linked to each other, and two buttons: SetDirectory writes the list's
// directory into DVDDir, Cancel (and the close box) leave it alone. UI thread only.

#include <QDialog>
#include <QString>

class QFrame;
class QToolButton;
class VolumeSelector;
class DirectoryList;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // `DVDDir` is the main window's DVD directory: read by FormCreate, written by SetDirectory.
    // It must outlive the dialog. FormCreate runs inside the constructor; an error in it goes to
    // the standard error report and the dialog is still usable.
    explicit TForm2(QString &DVDDir, QWidget *parent = nullptr);

    // Child controls, by their design names.
    QFrame *Panel1 = nullptr;
    VolumeSelector *DriveComboBox1 = nullptr;
    DirectoryList *DirectoryListBox1 = nullptr;
    QToolButton *SBtnSetDirectory = nullptr;
    QToolButton *SBtnCancel = nullptr;

    // Both buttons: SBtnSetDirectory sets DVDDir to the list's directory (the last one it
    // moved to, not one still being read) followed by the native separator (always appended,
    // so a volume root gives two); either closes the dialog.
    void SBtnCancelClick(QObject *Sender);

protected:
    // Every way out drops a move still under way, so that its late answer changes nothing.
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void buildLayout();
    void linkControls();
    void FormCreate();
    void volumePicked(const QString &rootPath);

    QString &dvdDir_;
};
