#include "settings/inifile.h"

// Placeholder until the private-profile reader and writer land: reads give defaults, writes fail.

IniFile::IniFile(QString path) : path_(std::move(path)) {}

QString IniFile::readString(const QString &, const QString &, const QString &defaultValue) const
{
    return defaultValue;
}

int IniFile::readInteger(const QString &, const QString &, int defaultValue) const
{
    return defaultValue;
}

void IniFile::writeString(const QString &, const QString &, const QString &)
{
    throw SettingsError("Cannot write " + path_.toStdString());
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}
