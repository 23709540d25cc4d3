#include "dir/dirdialog.h"

// Placeholder until the dialog's controls land.

TForm2::TForm2(QString &DVDDir, QWidget *parent) : QDialog(parent), dvdDir_(DVDDir)
{
    setWindowTitle(QStringLiteral("Form2"));
    FormCreate();
}

void TForm2::FormCreate() {}
