#pragma once
// The INI round-trip check shared by the fuzz target and the regression replay test.
//
// An input is one write and one file: its first line is "section|key|value" (missing fields
// take fixed names), the rest is the file's bytes. The check stores the file at `scratchPath`,
// reads a set of probes, writes the one value, and verifies the promises reads and writes make:
// the value reads back (cut to the read limit), no other probe changes, the file changes in at
// most one line plus the lines added, a refused write leaves the file as it was, and writing the
// same value again changes nothing.

#include <QByteArrayView>
#include <QString>
#include <string>

// Empty when every promise holds, else what broke.
std::string checkIniRoundTrip(QByteArrayView input, const QString &scratchPath);
