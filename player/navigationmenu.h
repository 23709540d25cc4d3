#pragma once
// NavigationMenu: the main window's navigation popup (PopupMenu1). Its fixed "Select Menu" branch
// calls the disc's own menus; its five lower submenus (Title, Chapter, Audio, Subtitle, Angles)
// are thrown away and rebuilt from the DVD control every time the popup is about to show.
// Every item reports a click to SelectMenu1Click, which turns it into calls on the control.
// Nothing here ever shows an error: each step runs in a guard that swallows failures.
// UI thread only.

#include "dvd/dvdcontrol.h"

#include <QMenu>
#include <QObject>
#include <QPoint>

class QAction;

// A popup centred horizontally on the point where it is opened, its top edge there.
class CentredPopupMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;
    void popupCentred(const QPoint &globalPoint);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPoint anchor_;
    bool centre_ = false;
};

class NavigationMenu : public QObject {
    Q_OBJECT
public:
    // The menu and its items are children of `owner` (the main window).
    NavigationMenu(QWidget *owner, DvdControl &control);

    // Opens PopupMenu1 centred horizontally on `globalPoint` (the rebuild runs first).
    void popupAt(const QPoint &globalPoint);

    // Handlers.
    void PopupMenu1Popup();
    void SelectMenu1Click(QObject *Sender);
    void MSWebDVD1ShowMenu(int menuId, DvdBool bEnabled);

    // A disc-menu item's enabled state. Qt reports a hidden action as disabled whatever it was
    // set to, so the state of the four hidden items is kept beside them.
    bool isDiscMenuEnabled(const QAction *item) const;

    CentredPopupMenu *PopupMenu1 = nullptr;
    QMenu *SelectMenu1 = nullptr;
    QAction *TitleMenu = nullptr;
    QAction *RootMenu = nullptr;
    QAction *Subpicture = nullptr;
    QAction *Audio = nullptr;
    QAction *AngleMenu = nullptr;
    QAction *ChapterMenu = nullptr;

    // The current submenu headers (replaced by every rebuild).
    QMenu *Title = nullptr;
    QMenu *Chapter = nullptr;
    QMenu *AudioLang = nullptr;
    QMenu *Subtitles = nullptr;
    QMenu *Angles = nullptr;

private:
    QAction *discMenuItem(const QString &caption, bool visible);
    void setDiscMenuEnabled(QAction *item, bool enabled);
    QMenu *replaceHeader(QMenu *old, const QString &caption, int position);
    QAction *newItem(QMenu *header, const QString &caption);
    void rebuildTitles();
    void rebuildChapters();
    void rebuildAudio();
    void rebuildSubtitles();
    void rebuildAngles();
    void updateAvailability();

    QWidget *owner_;
    DvdControl &control_;
};
