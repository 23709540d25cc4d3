#include "dir/volumeselector.h"

#include "dir/volumes.h"

#include <QDir>
#include <QStyle>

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
    addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), label, rootPath);
    const int index = count() - 1;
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
