#include "dir/directorylist.h"

#include "dir/volumes.h"
#include "platform/guard.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;
constexpr int IndentPerLevel = 12;

// Indents each entry by its depth below the volume root and gives every entry the fixed height.
// Entries never ask for more than the list's width: a deep path would otherwise make the list
// scroll sideways and cut the names too. The indent stops at half the width, so that a deep
// entry keeps room for its name, and a name too long for its room is shortened in the middle
// (the tooltip holds the whole path).
class IndentingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.setLeft(option.rect.left() + indent(index, option.rect.width()));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {1, DirectoryList::ItemHeight};
    }

private:
    static int indent(const QModelIndex &index, int width)
    {
        return std::min(index.data(DepthRole).toInt() * IndentPerLevel, width / 2);
    }
};

QString cannotOpen(const QString &directory, const QString &reason)
{
    return QStringLiteral("Cannot open directory %1: %2").arg(QDir::toNativeSeparators(directory), reason);
}

[[noreturn]] void fail(const QString &directory, const QString &reason)
{
    throw DirectoryError(cannotOpen(directory, reason).toStdString());
}

QString joined(const QString &parent, const QString &name)
{
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

} // namespace

DirectoryList::DirectoryList(QWidget *parent) : QListWidget(parent)
{
    setItemDelegate(new IndentingDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { openLater(row(item)); });
    current_ = QDir::cleanPath(QDir::currentPath());
    showEntries(current_);
}

QString DirectoryList::directory() const
{
    return QDir::toNativeSeparators(current_);
}

void DirectoryList::setDirectory(const QString &path)
{
    const QString target = QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(path)));
    const QFileInfo info(target);
    if (!info.exists())
        fail(target, QStringLiteral("No such file or directory"));
    if (!info.isDir())
        fail(target, QStringLiteral("Not a directory"));
    // Checked before entering so that a directory which can be entered but not listed leaves
    // the list, and the process, where they were.
    if (!info.isReadable())
        fail(target, QStringLiteral("Permission denied"));
    if (!QDir::setCurrent(target))
        fail(target, qt_error_string());
    current_ = target;
    showEntries(current_);
    emit directoryChanged(directory());
}

QString DirectoryList::entryPath(int row) const
{
    const QListWidgetItem *entry = item(row);
    return entry ? entry->data(PathRole).toString() : QString();
}

void DirectoryList::openEntry(int row)
{
    const QString path = entryPath(row);
    if (!path.isEmpty())
        setDirectory(path);
}

void DirectoryList::openLater(int row)
{
    const QString path = entryPath(row);
    if (path.isEmpty())
        return;
    // Queued: the entries are rebuilt by the move, and the view that sent the click or key is
    // still using them.
    QMetaObject::invokeMethod(
        this, [this, path] { platform::reportingGuard([&] { setDirectory(path); }); }, Qt::QueuedConnection);
}

void DirectoryList::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        openLater(currentRow());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirectoryList::showEntries(const QString &directory)
{
    clear();
    const QIcon openFolder = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedFolder = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto add = [this](const QString &text, const QString &path, int depth, const QIcon &icon) {
        auto *entry = new QListWidgetItem(icon, text, this);
        entry->setData(PathRole, path);
        entry->setData(DepthRole, depth);
        entry->setToolTip(QDir::toNativeSeparators(path));
    };

    const QString root = volumeOf(directory).rootPath;
    add(QDir::toNativeSeparators(root), root, 0, openFolder);
    QString at = root;
    int depth = 0;
    for (const QString &name : directory.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at = joined(at, name);
        add(name, at, ++depth, openFolder);
    }
    const int currentRowIndex = count() - 1;

    const QStringList subdirectories =
        QDir(directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : subdirectories)
        add(name, joined(directory, name), depth + 1, closedFolder);
    setCurrentRow(currentRowIndex);
    revealCurrent();
}

void DirectoryList::revealCurrent()
{
    // With a deep path the current directory's entry is far down the list; the view shows it,
    // with its parents above and its first subdirectories below.
    if (QListWidgetItem *entry = currentItem())
        scrollToItem(entry, QAbstractItemView::PositionAtCenter);
}

void DirectoryList::showEvent(QShowEvent *event)
{
    QListWidget::showEvent(event);
    // Before the list is first shown its viewport has no size yet to scroll within.
    revealCurrent();
}
