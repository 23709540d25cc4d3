#pragma once
// TForm2: the directory dialog that sets the main window's DVD directory.

#include <QDialog>
#include <QString>

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // `DVDDir` is the main window's DVD directory: read by FormCreate, written by SetDirectory.
    // It must outlive the dialog. FormCreate runs inside the constructor.
    explicit TForm2(QString &DVDDir, QWidget *parent = nullptr);

private:
    void FormCreate();

    QString &dvdDir_;
};
