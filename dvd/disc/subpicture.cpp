/*
 * Turns a subpicture unit into pixel codes, then into an image, then draws it on the scaled video.
 * decodeSubpicture walks the chain of control sequences first, gathering timing, colours, area and
 * field offsets, and only afterwards decodes the two interlaced fields, because their size depends
 * on the area. Codes stay separate from colours, so renderSubpicture can draw the same unit again
 * with another CLUT or highlight. blendOnto maps the result from video to widget coordinates.
 */
#include "dvd/disc/subpicture.h"

#include "dvd/disc/videogeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace dvd {

namespace {

// Larger than any DVD picture; keeps a hostile display area from allocating gigabytes.
constexpr int kMaxSide = 1024;
// A unit is at most 64 KiB, so this many sequences cannot be legitimate.
constexpr int kMaxSequences = 64;

// On a short read ok turns false and is never set back to true here, so a caller can make several
// reads and test once.
int read16(const std::uint8_t *data, std::size_t size, std::size_t pos, bool &ok)
{
    if (pos + 2 > size) {
        ok = false;
        return 0;
    }
    return (data[pos] << 8) | data[pos + 1];
}

// Nibbles from a start offset to the end of the unit; past the end it yields zeros and records
// the overrun, which ends the field.
class NibbleReader {
public:
    NibbleReader(const std::uint8_t *data, std::size_t size, std::size_t start)
        : data_(data), size_(size), nibble_(start * 2) {}

    unsigned next()
    {
        if (nibble_ / 2 >= size_) {
            overrun_ = true;
            return 0;
        }
        const std::uint8_t byte = data_[nibble_ / 2];
        const unsigned v = (nibble_ & 1) ? (byte & 0x0F) : (byte >> 4);
        ++nibble_;
        return v;
    }
    // Rounds up to an even nibble: 5 becomes 6, 6 stays 6.
    void alignToByte() { nibble_ = (nibble_ + 1) & ~std::size_t(1); }
    bool overrun() const { return overrun_; }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t nibble_;
    bool overrun_ = false;
};

// One field (every other line from firstLine) of 2-bit run-length codes: 1 to 4 nibbles per run,
// a run of 0 fills the rest of the line, lines start on a byte.
void decodeField(NibbleReader &reader, Subpicture &sp, int firstLine)
{
    const int w = sp.rect.width();
    const int h = sp.rect.height();
    for (int y = firstLine; y < h; y += 2) {
        std::uint8_t *line = sp.codes.data() + std::size_t(y) * w;
        int x = 0;
        while (x < w) {
            unsigned v = reader.next();
            // Leading zero bits tell how many nibbles a code has; the low two bits are the pixel
            // code, the rest the run. Nibble 7 is a run of 1 in code 3; nibbles 1, 2 give 0x12, a
            // run of 4 in code 2; 0, 0, 0, 2 give run 0, filling the line with code 2.
            if (v < 0x4) {
                v = (v << 4) | reader.next();
                if (v < 0x10) {
                    v = (v << 4) | reader.next();
                    if (v < 0x40)
                        v = (v << 4) | reader.next();
                }
            }
            // Tested before the run is drawn, since the zeros supplied past the end would look
            // like a fill. Pixels not reached keep code 0.
            if (reader.overrun())
                return;
            const std::uint8_t code = v & 0x3;
            const int run = int(v >> 2);
            // Runs longer than the line are cut at its edge, which keeps the fill inside codes.
            const int end = run == 0 ? w : std::min(w, x + run);
            std::fill(line + x, line + end, code);
            x = end;
        }
        reader.alignToByte();
    }
}

// Multiplying by 17 spreads 0..15 over 0..255 exactly: 15 becomes 255.
QRgb withAlpha(QRgb rgb, int alpha15) { return qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), alpha15 * 17); }

} // namespace

QRgb clutEntryToRgb(std::uint32_t yCrCb)
{
    const double y = double((yCrCb >> 16) & 0xFF) - 16.0;
    const double cr = double((yCrCb >> 8) & 0xFF) - 128.0;
    const double cb = double(yCrCb & 0xFF) - 128.0;
    // Some YCrCb triples lie outside RGB, so results are clamped. Luma 16 with neutral chroma 128
    // gives 0 in each channel, luma 235 gives 255.
    auto clamp = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
    return qRgb(clamp(1.164383 * y + 1.596027 * cr),
                clamp(1.164383 * y - 0.812968 * cr - 0.391762 * cb),
                clamp(1.164383 * y + 2.017232 * cb));
}

std::optional<Subpicture> decodeSubpicture(const std::uint8_t *data, std::size_t size)
{
    bool ok = true;
    const std::size_t unitSize = std::size_t(read16(data, size, 0, ok));
    std::size_t sequence = std::size_t(read16(data, size, 2, ok));
    // The first control sequence must lie after the four header bytes and inside the unit.
    if (!ok || unitSize > size || sequence < 4 || sequence >= unitSize)
        return std::nullopt;
    // From here on, bounds checks use the unit's own length, so bytes behind it are not read.
    size = unitSize;

    Subpicture sp;
    bool started = false;
    bool haveArea = false;
    std::size_t fieldOffset[2] = {0, 0};
    bool haveFields = false;

    // All sequences write into the one sp, so a later colour, contrast, area or field command
    // replaces an earlier one, while the first start and first stop time are kept.
    for (int n = 0; n < kMaxSequences && ok; ++n) {
        // Delays are stored in steps of 1024 ticks of the 90 kHz clock: 88 gives 90112, about one
        // second.
        const std::int64_t delay = std::int64_t(read16(data, size, sequence, ok)) * 1024;
        const std::size_t nextSequence = std::size_t(read16(data, size, sequence + 2, ok));
        std::size_t pos = sequence + 4;
        bool end = false;
        while (ok && !end && pos < size) {
            const std::uint8_t command = data[pos++];
            switch (command) {
            case 0x00: // forced start
                sp.forced = true;
                [[fallthrough]];
            case 0x01:
                if (!started) {
                    sp.startDelay = delay;
                    started = true;
                }
                break;
            case 0x02:
                if (!sp.endDelay)
                    sp.endDelay = delay;
                break;
            case 0x03: // colour of code 3, 2, 1, 0
            case 0x04: // contrast, same order
                if (pos + 2 > size) {
                    ok = false;
                    break;
                } else {
                    auto &target = command == 0x03 ? sp.colour : sp.contrast;
                    // Bytes 0x32 0x10 set codes 3, 2, 1, 0 to 3, 2, 1, 0.
                    target[3] = data[pos] >> 4;
                    target[2] = data[pos] & 0x0F;
                    target[1] = data[pos + 1] >> 4;
                    target[0] = data[pos + 1] & 0x0F;
                    pos += 2;
                }
                break;
            case 0x05: // display area, 12-bit corners, inclusive
                if (pos + 6 > size) {
                    ok = false;
                } else {
                    // Two 12-bit values share three bytes: 00 02 CF gives x1 = 0 and x2 = 0x2CF =
                    // 719, a width of 720.
                    const int x1 = (data[pos] << 4) | (data[pos + 1] >> 4);
                    const int x2 = ((data[pos + 1] & 0x0F) << 8) | data[pos + 2];
                    const int y1 = (data[pos + 3] << 4) | (data[pos + 4] >> 4);
                    const int y2 = ((data[pos + 4] & 0x0F) << 8) | data[pos + 5];
                    pos += 6;
                    // A rejected area leaves any earlier one in force, and parsing goes on.
                    if (x2 >= x1 && y2 >= y1 && x2 - x1 < kMaxSide && y2 - y1 < kMaxSide) {
                        sp.rect = QRect(QPoint(x1, y1), QPoint(x2, y2));
                        haveArea = true;
                    }
                }
                break;
            case 0x06: // run-length data of the top and bottom fields
                fieldOffset[0] = std::size_t(read16(data, size, pos, ok));
                fieldOffset[1] = std::size_t(read16(data, size, pos + 2, ok));
                pos += 4;
                haveFields = ok;
                break;
            case 0x07: { // colour and contrast changes within the area: size-prefixed, skipped
                // The length counts its own two bytes, so anything below 2 is malformed.
                const std::size_t length = std::size_t(read16(data, size, pos, ok));
                if (length < 2)
                    ok = false;
                pos += length;
                break;
            }
            case 0xFF:
                end = true;
                break;
            default: // unknown command: its length is unknown too
                ok = false;
                break;
            }
        }
        // Offsets must rise strictly, so the chain cannot loop.
        if (nextSequence <= sequence || nextSequence >= size)
            break; // the last sequence points at itself
        sequence = nextSequence;
        // A malformed sequence loses only its remaining commands; the next one is still read.
        ok = true;
    }

    if (!started && !sp.endDelay)
        return std::nullopt;
    // The unit is returned with an empty rect, so its timing still counts: in SubpictureTrack it
    // takes the place of the previous unit.
    if (!haveArea || !haveFields) {
        sp.rect = QRect();
        return sp;
    }
    sp.codes.assign(std::size_t(sp.rect.width()) * sp.rect.height(), 0);
    for (int field = 0; field < 2; ++field) {
        // A field whose data starts outside the unit is skipped, and its lines stay at code 0.
        if (fieldOffset[field] >= size)
            continue;
        NibbleReader reader(data, size, fieldOffset[field]);
        decodeField(reader, sp, field);
    }
    return sp;
}

QImage renderSubpicture(const Subpicture &subpicture, const Clut &clut,
                        const std::optional<Highlight> &highlight)
{
    const QRect &r = subpicture.rect;
    // The size check guarantees that the row pointers below stay inside codes.
    if (r.isEmpty() || subpicture.codes.size() != std::size_t(r.width()) * r.height())
        return {};
    QRgb normal[4];
    QRgb lit[4];
    for (int c = 0; c < 4; ++c) {
        normal[c] = withAlpha(clutEntryToRgb(clut[subpicture.colour[c] & 0xF]), subpicture.contrast[c] & 0xF);
        if (highlight) {
            const std::uint32_t w = highlight->word;
            // For code 1 the shifts are 20 and 4: word 0x00200050 picks CLUT entry 2 with alpha 5,
            // drawn as 85.
            lit[c] = withAlpha(clutEntryToRgb(clut[(w >> (16 + 4 * c)) & 0xF]), int((w >> (4 * c)) & 0xF));
        }
    }
    // Without a highlight this is empty, so lit, which is then never filled, is never read.
    const QRect litArea = highlight ? highlight->rect.intersected(r) : QRect();

    QImage image(r.size(), QImage::Format_ARGB32);
    for (int y = 0; y < r.height(); ++y) {
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        const std::uint8_t *codes = subpicture.codes.data() + std::size_t(y) * r.width();
        const int vy = r.top() + y;
        const bool rowLit = !litArea.isEmpty() && vy >= litArea.top() && vy <= litArea.bottom();
        for (int x = 0; x < r.width(); ++x) {
            const int vx = r.left() + x;
            const bool isLit = rowLit && vx >= litArea.left() && vx <= litArea.right();
            out[x] = (isLit ? lit : normal)[codes[x] & 0x3];
        }
    }
    return image;
}

void blendOnto(QPainter &painter, const QRectF &displayRect, const QSize &videoSize,
               const QImage &image, const QRect &videoRect)
{
    if (image.isNull() || videoSize.isEmpty())
        return;
    painter.save();
    // Intersecting keeps a clip the caller has already set; save and restore put it back
    // afterwards.
    painter.setClipRect(displayRect, Qt::IntersectClip);
    painter.drawImage(videoToWidget(videoRect, displayRect, videoSize), image);
    painter.restore();
}

} // namespace dvd
