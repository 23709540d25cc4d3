#include "settings/iniscan.h"

#include "settings/iniline.h"
#include "settings/linereader.h"

#include <unistd.h>

namespace {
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
// Overlong lines hold no content in memory, so their last byte is read from the file.
bool lastByteIsCr(int fd, const FileLine &line)
{
    if (!line.overlong)
        return line.content.endsWith('\r');
    char last = 0;
    return ::pread(fd, &last, 1, off_t(line.end - 1)) == 1 && last == '\r';
}
} // namespace

IniKeyLocation locateIniKey(int fd, const QString &section, const QString &key)
{
    const WantedName wantedSection(section);
    const WantedName wantedKey(key);
    IniKeyLocation where;
    LineReader reader(fd);
    FileLine line;
    bool inSection = false;
    while (reader.next(line)) {
        where.bom = reader.hadBom();
        where.crlf = reader.firstLineEndIsCrlf();
        where.fileEnd = line.end;
        where.lastLineUnterminated = !line.hasLineEnd();
        where.lastLineEndsInCr = where.lastLineUnterminated && line.end > line.begin && lastByteIsCr(fd, line);
        if (line.overlong)
            continue;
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
