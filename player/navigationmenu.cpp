/*
 * Fills the navigation popup from the DVD control's state and turns clicks back into calls on that
 * control. Opening the popup replaces the five lower submenus one after another, then reads which
 * of them the disc allows, so that last step works on the new headers. A clicked action is passed
 * on as the sender, and one handler finds it by comparing pointers: titles, chapters and angles
 * are told apart by position, audio and subtitle items by a stream number stored on them. The
 * disc-menu items are built once, and the control's OnShowMenu signal switches them on and off.
 */
#include "player/navigationmenu.h"

#include "platform/guard.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

using platform::guard;

namespace {

// The stream number an audio or subpicture item was built for.
const char *const StreamProperty = "dvdStream";
// The enabled state of a disc-menu item, visible or not.
const char *const DiscMenuEnabledProperty = "discMenuEnabled";

// Non-zero counts as true, so callers need not compare with one particular true value.
bool isTrue(DvdBool value)
{
    return value != 0;
}

// Positions of the rebuilt headers in PopupMenu1.
enum HeaderPosition { TitlePosition = 1, ChapterPosition, AudioPosition, SubtitlePosition, AnglePosition };

} // namespace

// The flag and the anchor must be set before popup(), because showEvent runs inside that call and
// reads both.
void CentredPopupMenu::popupCentred(const QPoint &globalPoint)
{
    anchor_ = globalPoint;
    centre_ = true;
    popup(globalPoint);
}

void CentredPopupMenu::showEvent(QShowEvent *event)
{
    QMenu::showEvent(event);
    // The width is known only once the rebuild has filled the menu, just before it shows.
    if (centre_) {
        // One-shot: a later show that does not come through popupCentred keeps the position Qt
        // gave it.
        centre_ = false;
        // An anchor at x = 500 and a menu 200 wide give left = 400.
        int left = anchor_.x() - width() / 2;
        int top = anchor_.y();
        // Kept on the screen, as every popup is.
        if (const QScreen *screen = QGuiApplication::screenAt(anchor_)) {
            const QRect area = screen->availableGeometry();
            // QRect::right() is the last pixel inside, hence the + 1: on an area from 0 to 1919, a
            // menu 200 wide can start at 1720 at most. The inner std::max covers a menu wider than
            // the screen, where the upper bound would fall below the lower one and std::clamp
            // would be undefined; the menu then starts at the left edge.
            left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - width()));
            top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() + 1 - height()));
        }
        move(left, top);
    }
}

NavigationMenu::NavigationMenu(QWidget *owner, DvdControl &control)
    : QObject(owner), owner_(owner), control_(control)
{
    PopupMenu1 = new CentredPopupMenu(owner);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });

    SelectMenu1 = new QMenu(QStringLiteral("Select Menu"), owner);
    SelectMenu1->setObjectName(QStringLiteral("SelectMenu1"));
    // Added first, so it takes index 0 and the five headers below get 1 to 5, the values of
    // HeaderPosition that replaceHeader inserts at.
    PopupMenu1->addMenu(SelectMenu1);
    // A header with a click handler gets a click whenever its submenu opens.
    connect(SelectMenu1, &QMenu::aboutToShow, this, [this] { SelectMenu1Click(SelectMenu1); });

    TitleMenu = discMenuItem(QStringLiteral("Title           Menu"), true);
    RootMenu = discMenuItem(QStringLiteral("Root          Menu"), true);
    Subpicture = discMenuItem(QStringLiteral("Subpicture Menu"), false);
    Audio = discMenuItem(QStringLiteral("Audio         Menu"), false);
    AngleMenu = discMenuItem(QStringLiteral("Angle         Menu"), false);
    ChapterMenu = discMenuItem(QStringLiteral("Chapter     Menu"), false);

    // The headers of the window's layout, until the first rebuild replaces them.
    QMenu **headers[] = {&Title, &Chapter, &AudioLang, &Subtitles, &Angles};
    const QString captions[] = {QStringLiteral("Title"), QStringLiteral("Chapter"), QStringLiteral("Audio"),
                                QStringLiteral("Subtitle"), QStringLiteral("Angles")};
    for (int i = 0; i < 5; ++i) {
        QMenu *header = new QMenu(captions[i], owner);
        PopupMenu1->addMenu(header);
        connect(header, &QMenu::aboutToShow, this, [this, header] { SelectMenu1Click(header); });
        *headers[i] = header;
    }

    connect(&control_, &DvdControl::OnShowMenu, this,
            [this](int menuId, DvdBool enabled) { MSWebDVD1ShowMenu(menuId, enabled); });
}

// The item starts disabled and stays so until MSWebDVD1ShowMenu hears from the control that its
// menu is available.
QAction *NavigationMenu::discMenuItem(const QString &caption, bool visible)
{
    QAction *item = SelectMenu1->addAction(caption);
    item->setVisible(visible);
    setDiscMenuEnabled(item, false);
    connect(item, &QAction::triggered, this, [this, item] { SelectMenu1Click(item); });
    return item;
}

void NavigationMenu::popupAt(const QPoint &globalPoint)
{
    PopupMenu1->popupCentred(globalPoint);
}

// Swaps one header for an empty one in the same place. The caller must store the result, since the
// old menu is about to be deleted.
QMenu *NavigationMenu::replaceHeader(QMenu *old, const QString &caption, int position)
{
    if (old) {
        PopupMenu1->removeAction(old->menuAction());
        // Its items go with it; deferred so that no signal of the old menu is still running.
        old->deleteLater();
    }
    auto *header = new QMenu(caption, owner_);
    // The old header is already gone here, so the index names its successor: for ChapterPosition
    // (2) that is the Audio header. For AnglePosition (5) only indices 0 to 4 remain, value()
    // gives null and insertMenu appends.
    QAction *before = PopupMenu1->actions().value(position, nullptr);
    PopupMenu1->insertMenu(before, header);
    return header;
}

QAction *NavigationMenu::newItem(QMenu *header, const QString &caption)
{
    // Owned by its header; appended by the caller once its step succeeded.
    auto *item = new QAction(caption, header);
    // Qt has toggled a checkable item before it emits triggered, so toggling once more restores
    // the mark.
    connect(item, &QAction::triggered, this, [this, item] {
        // A click never changes a check mark; the next rebuild sets them anew.
        if (item->isCheckable())
            item->setChecked(!item->isChecked());
        SelectMenu1Click(item);
    });
    return item;
}

// Each step has its own guard, so a submenu that fails to fill does not keep the others from being
// rebuilt. Availability comes last because it also looks at whether the new chapter list is empty.
void NavigationMenu::PopupMenu1Popup()
{
    guard([this] { rebuildTitles(); });
    guard([this] { rebuildChapters(); });
    guard([this] { rebuildAudio(); });
    guard([this] { rebuildSubtitles(); });
    guard([this] { rebuildAngles(); });
    guard([this] { updateAvailability(); });
}

void NavigationMenu::rebuildTitles()
{
    Title = replaceHeader(Title, QStringLiteral("Title"), TitlePosition);
    const int n = control_.TitleCount();
    for (int i = 0; i < n; ++i) {
        QAction *item = newItem(Title, QStringLiteral("Title ") + QString::number(i + 1));
        // Titles count from 1 and i from 0: with title 3 current, i = 2 is marked, which is "Title
        // 3". A current title of 0 marks nothing.
        if (control_.CurrentTitle() - 1 == i) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        Title->addAction(item);
    }
}

void NavigationMenu::rebuildChapters()
{
    Chapter = replaceHeader(Chapter, QStringLiteral("Chapter"), ChapterPosition);
    const int t = control_.CurrentTitle();
    const int n = control_.ChapterCount(t);
    for (int i = 0; i < n; ++i)
        Chapter->addAction(newItem(Chapter, QStringLiteral("Chapter") + QString::number(i + 1)));
    // value() returns null for an index outside the list, so chapter 0 or an empty list leaves no
    // mark. As the items are already added, a failure while asking for the current chapter costs
    // only the mark.
    if (QAction *current = Chapter->actions().value(control_.CurrentChapter() - 1, nullptr)) {
        current->setCheckable(true);
        current->setChecked(true);
    }
}

void NavigationMenu::rebuildAudio()
{
    AudioLang = replaceHeader(AudioLang, QStringLiteral("Audio"), AudioPosition);
    const int n = control_.AudioStreamCount();
    for (int s = 0; s <= n; ++s) {
        if (!isTrue(control_.AudioStreamEnabled(s)))
            continue;
        QAction *item = newItem(AudioLang, control_.AudioLanguage(s, DvdTrue));
        // With streams 0 and 2 enabled, the second item sits at position 1 but carries 2, the
        // number a click must select.
        item->setProperty(StreamProperty, s);
        if (control_.CurrentAudioStream() == s) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        AudioLang->addAction(item);
    }
}

void NavigationMenu::rebuildSubtitles()
{
    Subtitles = replaceHeader(Subtitles, QStringLiteral("Subtitle"), SubtitlePosition);
    QAction *onOff = newItem(Subtitles, QStringLiteral("Display Subtitles"));
    onOff->setObjectName(QStringLiteral("SubtileOnOff"));
    onOff->setCheckable(true);
    onOff->setChecked(isTrue(control_.SubpictureOn()));
    // Must stay the first entry: the click handler takes index 0 as the on/off switch and looks
    // for streams from index 1.
    Subtitles->addAction(onOff);

    const int n = control_.SubpictureStreamCount();
    for (int s = 0; s <= n; ++s) {
        if (!isTrue(control_.SubpictureStreamEnabled(s)))
            continue;
        QAction *item = newItem(Subtitles, control_.SubpictureLanguage(s));
        item->setProperty(StreamProperty, s);
        if (control_.CurrentSubpictureStream() == s) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        Subtitles->addAction(item);
    }
    onOff->setEnabled(control_.SubpictureStreamCount() > 0);
}

void NavigationMenu::rebuildAngles()
{
    Angles = replaceHeader(Angles, QStringLiteral("Angles"), AnglePosition);
    const int n = control_.AngleCount();
    for (int i = 0; i < n; ++i)
        Angles->addAction(newItem(Angles, QStringLiteral("Angle ") + QString::number(i + 1)));
    // Marked as in the chapter list: angle 2 is index 1.
    if (QAction *current = Angles->actions().value(control_.CurrentAngle() - 1, nullptr)) {
        current->setCheckable(true);
        current->setChecked(true);
    }
}

void NavigationMenu::updateAvailability()
{
    // DVD-Video user operations: 2 title play, 5 chapter/time search, 20 audio, 21 subpicture,
    // 22 angle change.
    Title->menuAction()->setEnabled(isTrue(control_.OperationAllowed(2)));
    // Outside a title (a menu, first play) there are no chapters to list: an arrow that opens
    // nothing is disabled, like "Display Subtitles" without subpicture streams.
    Chapter->menuAction()->setEnabled(isTrue(control_.OperationAllowed(5)) && !Chapter->isEmpty());
    AudioLang->menuAction()->setEnabled(isTrue(control_.OperationAllowed(20)));
    Subtitles->menuAction()->setEnabled(isTrue(control_.OperationAllowed(21)));
    Angles->menuAction()->setEnabled(isTrue(control_.OperationAllowed(22)));
}

// Sender is the clicked action, or a header whose submenu opens; a header matches no item, so only
// the pre-select step acts on it. The steps are guarded separately and all are tried, but an
// action matches at most one of the selections below.
void NavigationMenu::SelectMenu1Click(QObject *Sender)
{
    // Runs before the selections, so a pending pre-select call reaches the control ahead of the
    // click's own command.
    guard([this] {
        if (control_.PreSelectValue() > 0)
            control_.PreSelectCall();
    });
    guard([&] {
        const QList<QAction *> items = Title->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i] == Sender)
                control_.PlayTitle(i + 1);
    });
    // The title is read at click time, while the chapter comes from the item's position in the
    // list built when the popup opened.
    guard([&] {
        const QList<QAction *> items = Chapter->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i] == Sender)
                control_.PlayChapterInTitle(control_.CurrentTitle(), i + 1);
    });
    guard([&] {
        // Each item selects the stream it was built for: disabled streams are not listed, so an
        // item's position need not be its stream number.
        for (QAction *item : AudioLang->actions())
            if (item == Sender)
                control_.setCurrentAudioStream(item->property(StreamProperty).toInt());
    });
    // The new state is the opposite of what the control reports now, not of the check mark.
    guard([&] {
        const QList<QAction *> items = Subtitles->actions();
        if (!items.isEmpty() && items.first() == Sender)
            control_.setSubpictureOn(isTrue(control_.SubpictureOn()) ? DvdFalse : DvdTrue);
    });
    guard([&] {
        const QList<QAction *> items = Subtitles->actions();
        for (int k = 1; k < items.size(); ++k)
            if (items[k] == Sender)
                control_.setCurrentSubpictureStream(items[k]->property(StreamProperty).toInt());
    });
    guard([&] {
        const QList<QAction *> items = Angles->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i] == Sender)
                control_.setCurrentAngle(i + 1);
    });

    if (Sender == TitleMenu)
        guard([this] { control_.ShowMenu(2); });
    if (Sender == RootMenu)
        guard([this] {
            // The inner guard keeps a failing PreRootMenuCall from skipping the ShowMenu call
            // after it.
            guard([this] { control_.PreRootMenuCall(1); });
            control_.ShowMenu(3);
        });
    if (Sender == Subpicture)
        guard([this] { control_.ShowMenu(4); });
    if (Sender == Audio)
        guard([this] { control_.ShowMenu(5); });
    if (Sender == AngleMenu)
        guard([this] { control_.ShowMenu(6); });
    if (Sender == ChapterMenu)
        guard([this] { control_.ShowMenu(7); });
}

// The ids are the ones SelectMenu1Click passes to ShowMenu: 3, for example, switches the Root
// item. Other ids change nothing.
void NavigationMenu::MSWebDVD1ShowMenu(int menuId, DvdBool bEnabled)
{
    QAction *item = nullptr;
    switch (menuId) {
    case 2: item = TitleMenu; break;
    case 3: item = RootMenu; break;
    case 4: item = Subpicture; break;
    case 5: item = Audio; break;
    case 6: item = AngleMenu; break;
    case 7: item = ChapterMenu; break;
    default: return;
    }
    setDiscMenuEnabled(item, isTrue(bEnabled));
}

// Changes to a disc-menu item's state must go through here, or the stored property and the action
// drift apart.
void NavigationMenu::setDiscMenuEnabled(QAction *item, bool enabled)
{
    item->setProperty(DiscMenuEnabledProperty, enabled);
    item->setEnabled(enabled);
}

bool NavigationMenu::isDiscMenuEnabled(const QAction *item) const
{
    // An action without the property yields an invalid QVariant, which reads as false.
    return item->property(DiscMenuEnabledProperty).toBool();
}
