#include "dir/volumeselector.h"

#include "dir/volumes.h"

#include <QDir>
#include <QStyle>

#include <utility>

VolumeSelector::VolumeSelector(QWidget *parent) : QComboBox(parent)
{
    fill();
    connect(this, &QComboBox::activated, this, [this](int index) { emit volumePicked(rootAt(index)); });
}

void VolumeSelector::fill()
{
    for (const Volume &volume : pickableVolumes())
        addVolume(volume.rootPath, volume.label);
}

int VolumeSelector::addVolume(const QString &rootPath, const QString &label)
{
    addItem(label, rootPath);
    const int index = count() - 1;
    if (iconsShown_)
        setItemIcon(index, style()->standardIcon(QStyle::SP_DriveHDIcon));
    setItemData(index, QDir::toNativeSeparators(rootPath), Qt::ToolTipRole);
    return index;
}

int VolumeSelector::indexOfRoot(const QString &rootPath) const
{
    return findData(rootPath);
}

void VolumeSelector::showVolumeOf(const QString &directory)
{
    const Volume volume = volumeOf(QDir::fromNativeSeparators(directory));
    int index = indexOfRoot(volume.rootPath);
    if (index < 0)
        index = addVolume(volume.rootPath, volume.label);
    setCurrentIndex(index);
}

void VolumeSelector::showEvent(QShowEvent *event)
{
    // As the directory list's: the icon theme is not asked before the dialog is shown.
    if (!std::exchange(iconsShown_, true)) {
        const QIcon drive = style()->standardIcon(QStyle::SP_DriveHDIcon);
        for (int index = 0; index < count(); ++index)
            setItemIcon(index, drive);
    }
    QComboBox::showEvent(event);
}

QString VolumeSelector::currentRoot() const
{
    return rootAt(currentIndex());
}

QString VolumeSelector::rootAt(int index) const
{
    return itemData(index).toString();
}

void VolumeSelector::showPopup()
{
    // A disc inserted while the dialog is open shows up the next time the list drops down; the
    // volume shown stays, mounted or not.
    const QString shownRoot = currentRoot();
    const QString shownLabel = currentText();
    clear();
    fill();
    int index = indexOfRoot(shownRoot);
    if (index < 0 && !shownRoot.isEmpty())
        index = addVolume(shownRoot, shownLabel);
    setCurrentIndex(index);
    QComboBox::showPopup();
}
