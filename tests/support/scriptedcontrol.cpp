/*
 * Builds each call's text, logs it and throws if scripted, and hands the log over.
 */
#include "tests/support/scriptedcontrol.h"

void ScriptedControl::record(const char *name, const QStringList &args)
{
    const QString op = QString::fromLatin1(name);
    const QString call = args.isEmpty() ? op : op + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Logged before the failure check, so a call that throws still appears in the list.
    calls << call;
    if (failAll || failing.contains(op) || failing.contains(call))
        throw DvdError(("scripted failure: " + call).toStdString());
}

QStringList ScriptedControl::takeCalls()
{
    QStringList taken = calls;
    calls.clear();
    return taken;
}
