/*
 * Turns one fuzz input into a single zero-padded sector and judges for itself whether that sector
 * is laid out as a NAV pack. The VOBU length is asked for whatever the verdict, so that a length
 * taken from a wrong block shows up. Only a sector that passes the layout test goes on to
 * libdvdread's parsing and then to the button table. The first broken rule ends the check and
 * comes back as words.
 */
#include "tests/fuzz/navpackcheck.h"

#include "dvd/disc/buttons.h"
#include "dvd/engine/navpack.h"

#include <dvdread/nav_read.h>

#include <algorithm>
#include <array>
#include <memory>

namespace navpackcheck {

namespace {

constexpr std::size_t Sector = 2048;

// There is no bounds check: the caller must have at + 3 inside the block. The largest offset used
// here is 1024, in a full sector.
bool startCode(const std::uint8_t *block, std::size_t at, std::uint8_t id)
{
    return block[at] == 0 && block[at + 1] == 0 && block[at + 2] == 1 && block[at + 3] == id;
}

std::string checkButtons(const pci_t &pci)
{
    const dvd::ButtonTable table(pci);
    const int count = table.count();
    if (count < 0 || count > 36)
        return "a button table of " + std::to_string(count) + " buttons";
    if (table.hasButtons() != (count > 0))
        return "hasButtons disagrees with the count";
    // 0 means no button, so it passes as an answer even when the table is empty.
    const auto existing = [&](int number) { return number == 0 || (number >= 1 && number <= count); };
    const user_ops_t none{};
    // One number past each end is asked too: with 36 buttons the loop runs from 0 to 37, and 0 and
    // 37 must find nothing.
    for (int number = 0; number <= count + 1; ++number) {
        const dvd::MenuButton *button = table.button(number);
        if ((button != nullptr) != (number >= 1 && number <= count))
            return "button " + std::to_string(number) + " of " + std::to_string(count) + (button ? " found" : " missing");
        if (button && button->number != number)
            return "button " + std::to_string(number) + " numbered " + std::to_string(button->number);
        for (const dvd::ArrowKey key : {dvd::ArrowKey::Up, dvd::ArrowKey::Down, dvd::ArrowKey::Left, dvd::ArrowKey::Right}) {
            // Arrows are also tried from the two numbers without a button, and even there may lead
            // only to 0 or an existing button.
            const int next = table.neighbour(number, key);
            if (!existing(next))
                return "an arrow from " + std::to_string(number) + " leads to button " + std::to_string(next);
            const dvd::ButtonAction action = dvd::arrowAction(table, number, key, none);
            if (!existing(action.button))
                return "an arrow's action names button " + std::to_string(action.button);
        }
        for (const bool active : {false, true})
            if (table.highlight(number, active).has_value() != (button != nullptr))
                return "a highlight for button " + std::to_string(number) + " of " + std::to_string(count);
        // Buttons may overlap, so the centre may belong to another button; only the existence of
        // the answer is required, not that it equals number.
        if (button && !existing(table.buttonAt(button->rect.center())))
            return "the centre of button " + std::to_string(number) + " names a button that is not there";
        if (!existing(dvd::enterAction(table, number, none).button))
            return "Enter names a button that is not there";
    }
    for (const QPoint point : {QPoint(0, 0), QPoint(719, 575), QPoint(-1, -1), QPoint(1 << 20, 1 << 20)})
        if (!existing(table.buttonAt(point)) || !existing(dvd::clickAction(table, point, none).button))
            return "a point names a button that is not there";
    return {};
}

} // namespace

std::string check(std::span<const std::uint8_t> input)
{
    // Exactly a sector on the heap, so that a read past it is caught.
    const auto block = std::make_unique<std::uint8_t[]>(Sector);
    // make_unique clears the array, so a 3-byte input is followed by 2045 zeroes; anything beyond
    // 2048 bytes is dropped.
    std::copy_n(input.begin(), std::min(input.size(), Sector), block.get());
    const std::span<const std::uint8_t> sector(block.get(), Sector);

    // The pack header takes 14 bytes and the system header 24, which puts the PCI packet at 38.
    // Byte 6 of each packet, after the start code and the two length bytes, is the substream
    // number: 0 for PCI, 1 for DSI.
    constexpr std::size_t SystemHeaderAt = 14, PciAt = 38, DsiAt = 1024;
    const bool laidOut = startCode(block.get(), 0, 0xBA) && startCode(block.get(), SystemHeaderAt, 0xBB)
                         && startCode(block.get(), PciAt, 0xBF) && block[PciAt + 6] == 0 && startCode(block.get(), DsiAt, 0xBF)
                         && block[DsiAt + 6] == 1;
    // A missing length is accepted even from a well laid out pack; only a length that is given
    // gets judged.
    if (const std::optional<std::uint32_t> blocks = engine::vobuBlocksFromNavPack(sector)) {
        if (!laidOut)
            return "a VOBU length from a block that is no NAV pack";
        if (*blocks < 2 || *blocks > 4097)
            return "a VOBU of " + std::to_string(*blocks) + " blocks";
    }
    if (!laidOut)
        return {};
    pci_t pci{};
    dsi_t dsi{};
    // The parsers want the data behind the substream number, hence + 7: bytes 45 and 1031 of the
    // sector.
    navRead_PCI(&pci, block.get() + PciAt + 7);
    navRead_DSI(&dsi, block.get() + DsiAt + 7);
    return checkButtons(pci);
}

} // namespace navpackcheck
