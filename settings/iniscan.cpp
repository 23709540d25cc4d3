/*
 * Walks an INI file's lines through LineReader, classifies each with classifyIniLine and keeps one
 * flag, inSection, that turns on at the wanted header. locateIniKey gathers offsets, line-end
 * style and an insertion point for one key; readIniKeys gathers decoded values for several keys at
 * once. Both leave at the next header after the wanted section.
 */
#include "settings/iniscan.h"

#include "settings/iniline.h"
#include "settings/linereader.h"

namespace {
// Holds a name in the forms iniNameMatches takes, so the UTF-8 conversion and the ASCII check
// happen once rather than for each line.
struct WantedName {
    explicit WantedName(const QString &name) : text(name), utf8(name.toUtf8())
    {
        for (char c : utf8)
            if (static_cast<unsigned char>(c) >= 0x80)
                ascii = false;
    }
    bool matches(QByteArrayView candidate) const { return iniNameMatches(candidate, text, utf8, ascii); }

    QString text;
    QByteArray utf8;
    bool ascii = true;
};
} // namespace

IniKeyLocation locateIniKey(int fd, const QString &section, const QString &key)
{
    const WantedName wantedSection(section);
    const WantedName wantedKey(key);
    IniKeyLocation where;
    LineReader reader(fd);
    where.encoding = reader.encoding();
    FileLine line;
    bool inSection = false;
    while (reader.next(line)) {
        where.bom = reader.hadBom();
        where.crlf = reader.firstLineEndIsCrlf();
        where.fileEnd = line.end;
        where.lastLineUnterminated = !line.hasLineEnd();
        where.lastLineEndsInCr = where.lastLineUnterminated && line.endsInCr;
        // The end-of-file fields above are already updated, so an overlong line still counts
        // towards fileEnd, but it neither ends a section nor moves insertAt.
        if (line.overlong)
            continue;
        // Ignored lines match neither branch below, so insertAt stays behind the last key line and
        // ahead of trailing blank lines or comments.
        const IniLine parsed = classifyIniLine(line.content);
        if (parsed.kind == IniLineKind::Section) {
            if (inSection)
                return where;
            if (wantedSection.matches(parsed.name)) {
                inSection = true;
                where.sectionFound = true;
                where.insertAt = line.end;
                where.insertNeedsLineEnd = !line.hasLineEnd();
            }
        } else if (parsed.kind == IniLineKind::Key && inSection) {
            // In "[A]\nx=1\n" the key line begins at 4 and its valueOffset is 2, so valueBegin is
            // 6 and valueEnd is 7.
            if (wantedKey.matches(parsed.name)) {
                where.keyFound = true;
                where.rawValue = line.content.sliced(parsed.valueOffset).toByteArray();
                where.valueBegin = line.begin + parsed.valueOffset;
                where.valueEnd = line.contentEnd;
                return where;
            }
            where.insertAt = line.end;
            where.insertNeedsLineEnd = !line.hasLineEnd();
        }
    }
    return where;
}

std::vector<std::optional<QString>> readIniKeys(int fd, const QString &section, const QStringList &keys)
{
    const WantedName wantedSection(section);
    std::vector<WantedName> wantedKeys;
    wantedKeys.reserve(std::size_t(keys.size()));
    for (const QString &key : keys)
        wantedKeys.emplace_back(key);
    std::vector<std::optional<QString>> values(wantedKeys.size());
    // Counts the keys still without a value; with an empty key list it starts at 0 and no line is
    // read.
    std::size_t missing = values.size();
    LineReader reader(fd);
    FileLine line;
    bool inSection = false;
    while (missing > 0 && reader.next(line)) {
        if (line.overlong)
            continue;
        const IniLine parsed = classifyIniLine(line.content);
        if (parsed.kind == IniLineKind::Section) {
            if (inSection)
                break;
            inSection = wantedSection.matches(parsed.name);
        } else if (parsed.kind == IniLineKind::Key && inSection) {
            // Only a key's first line counts; a key asked for twice gets it twice.
            for (std::size_t n = 0; n < wantedKeys.size(); ++n) {
                if (values[n] || !wantedKeys[n].matches(parsed.name))
                    continue;
                values[n] = iniValueText(line.content.sliced(parsed.valueOffset));
                --missing;
            }
        }
    }
    return values;
}
