#include "dir/directorylist.h"

#include "dir/volumes.h"
#include "platform/offthread/directorymover.h"
#include "platform/offthread/pathcall.h"
#include "platform/errorreport.h"
#include "platform/guard.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <utility>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;
constexpr int HintRole = Qt::UserRole + 2;
constexpr int IconRole = Qt::UserRole + 3; // the style's folder icon for the entry (QStyle::StandardPixmap)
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

QString joined(const QString &parent, const QString &name)
{
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

} // namespace

DirectoryList::DirectoryList(QWidget *parent)
    : QListWidget(parent), reader_(new offthread::DirectoryMover(this)), readingHint_(new QTimer(this))
{
    setItemDelegate(new IndentingDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { openLater(row(item)); });
    readingHint_->setSingleShot(true);
    readingHint_->setInterval(ReadingHintDelayMs);
    connect(readingHint_, &QTimer::timeout, this, &DirectoryList::showReadingHint);
    connect(reader_, &offthread::DirectoryMover::listed, this, [this](const offthread::DirectoryMover::Listing &listing) {
        platform::guard([&] { directoryRead(listing); });
    });
    connect(reader_, &offthread::DirectoryMover::entered, this,
            [](quint64, const QString &directory, const QString &error) {
                // Checked when it was read, so a change of permissions in between: said, and
                // the list stays (SetDirectory takes the list's directory, not the process's).
                if (!error.isEmpty())
                    platform::guard([&] { platform::showErrorReport(cannotOpen(directory, error)); });
            });
    // The path down to it needs nothing of the file system; its subdirectories come when read.
    current_ = QDir::cleanPath(QDir::currentPath());
    showEntries(current_, {});
    platform::guard([this] { startReading(current_, true); });
}

QString DirectoryList::directory() const
{
    return QDir::toNativeSeparators(current_);
}

QString DirectoryList::readingText(const QString &directory)
{
    return QStringLiteral("Reading %1\u2026").arg(QDir::toNativeSeparators(directory));
}

void DirectoryList::setDirectory(const QString &path)
{
    startReading(QDir::cleanPath(QDir(current_).absoluteFilePath(QDir::fromNativeSeparators(path))), false);
}

void DirectoryList::setDirectoryOrFolderOf(const QString &path)
{
    // Decided before the read starts: its answer may come before startReading returns.
    startReading(QDir::cleanPath(QDir(current_).absoluteFilePath(QDir::fromNativeSeparators(path))), false, true);
}

void DirectoryList::startReading(const QString &directory, bool quiet, bool fileToFolder)
{
    cancelMove();
    fileToFolder_ = fileToFolder;
    request_ = reader_->read(directory);
    reading_ = directory;
    quietRead_ = quiet;
    readingHint_->start();
    // Play's patience: a local disk answers at once, so the move (or its error report) happens
    // before this returns, inside the dialog's creation; a volume that does not answer leaves it
    // to come later.
    reader_->awaitListing(offthread::PathCall::DefaultPatience);
}

void DirectoryList::cancelMove()
{
    reader_->cancel();
    request_ = 0;
    reading_.clear();
    readingHint_->stop();
    hideReadingHint();
}

bool DirectoryList::moving() const
{
    return reader_->busy();
}

void DirectoryList::directoryRead(const offthread::DirectoryMover::Listing &listing)
{
    if (listing.request != request_)
        return;
    const bool quiet = quietRead_;
    request_ = 0;
    reading_.clear();
    readingHint_->stop();
    hideReadingHint();
    if (!listing.error.isEmpty()) {
        if (listing.isFile && std::exchange(fileToFolder_, false)) {
            startReading(QFileInfo(listing.directory).absolutePath(), quiet);
            return;
        }
        if (quiet)
            return;
        const QString message = cannotOpen(listing.directory, listing.error);
        emit moveFailed(message);
        platform::showErrorReport(message);
        return;
    }
    current_ = listing.directory;
    showEntries(current_, listing.subdirectories);
    if (quiet)
        return;  // the process is there already
    reader_->enter(listing.request);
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

void DirectoryList::showEntries(const QString &directory, const QStringList &subdirectories)
{
    clear();
    constexpr QStyle::StandardPixmap openFolder = QStyle::SP_DirOpenIcon;
    constexpr QStyle::StandardPixmap closedFolder = QStyle::SP_DirClosedIcon;
    auto add = [this](const QString &text, const QString &path, int depth, QStyle::StandardPixmap icon) {
        auto *entry = new QListWidgetItem(text, this);
        entry->setData(PathRole, path);
        entry->setData(DepthRole, depth);
        entry->setData(IconRole, int(icon));
        entry->setToolTip(QDir::toNativeSeparators(path));
        if (iconsShown_)
            entry->setIcon(style()->standardIcon(icon));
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

    for (const QString &name : subdirectories)
        add(name, joined(directory, name), depth + 1, closedFolder);
    setCurrentRow(currentRowIndex);
    revealCurrent();
}

void DirectoryList::showReadingHint()
{
    if (reading_.isEmpty())
        return;
    auto *hint = new QListWidgetItem(readingText(reading_), this);
    hint->setFlags(Qt::NoItemFlags);
    hint->setData(HintRole, true);
    hint->setToolTip(QDir::toNativeSeparators(reading_));
    QFont font = hint->font();
    font.setItalic(true);
    hint->setFont(font);
    scrollToItem(hint);
}

void DirectoryList::hideReadingHint()
{
    bool removed = false;
    for (int row = count() - 1; row >= 0; --row) {
        if (item(row)->data(HintRole).toBool()) {
            std::unique_ptr<QListWidgetItem>(takeItem(row));
            removed = true;
        }
    }
    if (removed)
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
    // The icons come from the icon theme, whose first lookup costs more than the rest of the
    // list: the start-up dialog, never shown, never pays it.
    if (!std::exchange(iconsShown_, true)) {
        for (int row = 0; row < count(); ++row) {
            QListWidgetItem *entry = item(row);
            if (const QVariant icon = entry->data(IconRole); icon.isValid())
                entry->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon.toInt())));
        }
    }
    QListWidget::showEvent(event);
    // Before the list is first shown its viewport has no size yet to scroll within.
    revealCurrent();
}
