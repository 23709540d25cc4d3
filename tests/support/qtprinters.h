/*
 * Prints strings in quotes, lists in braces and rectangles as position and size, through PrintTo
 * overloads that GoogleTest finds by argument-dependent lookup, so they must stay in the global
 * namespace with the Qt types.
 */
#pragma once
// Readable GoogleTest failure output for the Qt types the tests compare.

#include <QRect>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '{';
    // The separator goes before every item but the first, so an empty list prints {}; the quotes
    // tell one item "a, b" from two, "a", "b".
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *out << '}';
}

inline void PrintTo(const QRect &r, std::ostream *out)
{
    *out << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ')';
}
