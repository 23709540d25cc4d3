// Subpictures through the control on title 1 of the basic fixture: each stream shows its own
// shape at its place at any widget size, display off hides them, and the navigation popup's
// Subtitle items drive the same end to end.

#include "tests/support/controlfixture.h"
#include "player/navigationmenu.h"

#include <QAction>
#include <QMenu>

namespace {

using fixtures::basic::title1Subpictures;

// Reads the result off the screen: the film's picture is plain red, so red at a stream's place
// means that its shape is not drawn there.
class Subpictures : public ControlHarness {
protected:
    void playTitle1()
    {
        play("basic");
        // The menu has to be on screen before the click, or there would be no button to hit.
        ASSERT_TRUE(eventually([&] { return shows(kMenuBackground, fixtures::kMenuGrey); }));
        clickAt(centre(fixtures::basic::titleMenuButtons[0].rect));
        // Waits for the red picture as well as the title, since the shape checks rely on red
        // behind them.
        ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    }

    // Stream s's shape shows at its place, and the other stream's does not.
    bool showsOnly(std::size_t s)
    {
        const auto &mine = title1Subpictures[s];
        const auto &other = title1Subpictures[1 - s];
        return shows(centre(mine.rect), mine.colour) && shows(centre(other.rect), fixtures::kRed);
    }
    bool showsNone()
    {
        return shows(centre(title1Subpictures[0].rect), fixtures::kRed) && shows(centre(title1Subpictures[1].rect), fixtures::kRed);
    }
};

TEST_F(Subpictures, EachStreamShowsItsShapeAtItsPlaceAtAnySize)
{
    playTitle1();
    ASSERT_EQ(control->SubpictureStreamCount(), 2);
    EXPECT_EQ(control->SubpictureLanguage(0), QStringLiteral("English"));
    EXPECT_EQ(control->SubpictureLanguage(1), QStringLiteral("German"));
    // Streams count from 0, so with two of them 1 is the last that exists and 2 is the first that
    // does not.
    EXPECT_EQ(control->SubpictureStreamEnabled(1), DvdTrue);
    EXPECT_EQ(control->SubpictureStreamEnabled(2), DvdFalse);

    control->setSubpictureOn(DvdTrue);
    EXPECT_EQ(control->SubpictureOn(), DvdTrue);
    // One size in the 4:3 shape, one much wider and one taller than wide, so the shapes must
    // follow the picture as it is scaled and moved within the widget.
    const QSize sizes[] = {{640, 480}, {900, 420}, {300, 500}};
    // Back to stream 0 at the end, so a switch is tested in both directions.
    for (std::size_t s : {0u, 1u, 0u}) {
        control->setCurrentSubpictureStream(int(s));
        EXPECT_EQ(control->CurrentSubpictureStream(), int(s));
        for (QSize size : sizes) {
            control->resize(size);
            // Polled for up to 3 s, because a new size or stream reaches the screen only with a
            // later repaint.
            EXPECT_TRUE(eventually([&] { return showsOnly(s); }, std::chrono::seconds(3)))
                << "stream " << s << " at " << size.width() << "x" << size.height();
        }
    }
    control->setSubpictureOn(DvdFalse);
    EXPECT_EQ(control->SubpictureOn(), DvdFalse);
    EXPECT_TRUE(eventually([&] { return showsNone(); }, std::chrono::seconds(3))) << "display off hides both";
    EXPECT_THROW(control->setCurrentSubpictureStream(2), DvdError);
}

TEST_F(Subpictures, TheNavigationPopupsSubtitleItemsDriveThem)
{
    QWidget owner;
    NavigationMenu menu(&owner, *control);
    playTitle1();

    // Runs the popup's handler before each search, so the items are looked up in the state the
    // user would see. A missing caption is recorded as a failure and gives null, which click
    // passes over.
    const auto item = [&](const QString &caption) -> QAction * {
        menu.PopupMenu1Popup();
        for (QAction *a : menu.Subtitles->actions())
            if (a->text() == caption)
                return a;
        ADD_FAILURE() << "no item " << caption.toStdString();
        return nullptr;
    };
    const auto checked = [&]() -> QString {
        menu.PopupMenu1Popup();
        // Skips the first item, the on/off switch, whose own check mark would otherwise be taken
        // for a language.
        for (QAction *a : menu.Subtitles->actions().mid(1))
            if (a->isChecked())
                return a->text();
        return {};
    };
    const auto click = [&](QAction *a) {
        if (a)
            menu.SelectMenu1Click(a);
    };
    menu.PopupMenu1Popup();
    // The on/off item and one for each of the two languages.
    ASSERT_GE(menu.Subtitles->actions().size(), 3);
    QAction *onOff = menu.Subtitles->actions().first();

    // The item toggles, so it is clicked only when the display is off; otherwise the click would
    // hide what the test is about to look for.
    if (control->SubpictureOn() == DvdFalse)
        click(onOff);
    ASSERT_EQ(control->SubpictureOn(), DvdTrue);
    click(item(QStringLiteral("German")));
    EXPECT_TRUE(eventually([&] { return showsOnly(1); }, std::chrono::seconds(3)));
    EXPECT_EQ(checked(), QStringLiteral("German"));
    click(item(QStringLiteral("English")));
    EXPECT_TRUE(eventually([&] { return showsOnly(0); }, std::chrono::seconds(3)));
    EXPECT_EQ(checked(), QStringLiteral("English"));

    // The first item is fetched afresh after the handler has run, not reused from the pointer
    // taken at the start. The display is on by now, so this click turns it off.
    menu.PopupMenu1Popup();
    click(menu.Subtitles->actions().first());
    EXPECT_EQ(control->SubpictureOn(), DvdFalse);
    EXPECT_TRUE(eventually([&] { return showsNone(); }, std::chrono::seconds(3)));
}

} // namespace
