// A stand-in for the desktop's screen saver services on a private session bus, recording every
// call in a file, one line each, so that a test can see what the player asked:
//   standin-session screensaver FILE  - org.freedesktop.ScreenSaver: "Inhibit <app>" (answers a
//                                       cookie), "UnInhibit <cookie>"
//   standin-session portal FILE       - org.freedesktop.portal.Desktop's Inhibit: "Inhibit
//                                       flags=<n>" (answers a request object), "Close <request>"
// The first line, "ready", is written once the name is taken.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QFile>
#include <QObject>
#include <QVariantMap>
#include <cstdio>
#include <memory>

namespace {

QFile record;

void note(const QString &line)
{
    record.write((line + QLatin1Char('\n')).toUtf8());
    record.flush();
}

class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    uint Inhibit(const QString &application, const QString &)
    {
        note(QStringLiteral("Inhibit ") + application);
        return ++m_cookie;
    }
    void UnInhibit(uint cookie)
    {
        note(QStringLiteral("UnInhibit %1").arg(cookie));
    }

private:
    uint m_cookie = 40;
};

class Request : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit Request(QString path, QObject *parent) : QObject(parent), m_path(std::move(path)) {}
public slots:
    void Close()
    {
        note(QStringLiteral("Close ") + m_path);
        QDBusConnection::sessionBus().unregisterObject(m_path);
        deleteLater();
    }

private:
    QString m_path;
};

class Portal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public slots:
    QDBusObjectPath Inhibit(const QString &, uint flags, const QVariantMap &)
    {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/standin/t%1").arg(++m_requests);
        auto *request = new Request(path, this);
        QDBusConnection::sessionBus().registerObject(path, request, QDBusConnection::ExportAllSlots);
        note(QStringLiteral("Inhibit flags=%1 ").arg(flags) + path);
        return QDBusObjectPath(path);
    }

private:
    int m_requests = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: standin-session screensaver|portal FILE\n", stderr);
        return 2;
    }
    record.setFileName(QString::fromLocal8Bit(argv[2]));
    if (!record.open(QIODevice::WriteOnly | QIODevice::Append))
        return 1;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString mode = QString::fromLocal8Bit(argv[1]);
    std::unique_ptr<QObject> service;
    QString name, path;
    if (mode == QLatin1String("screensaver")) {
        service = std::make_unique<ScreenSaver>();
        name = QStringLiteral("org.freedesktop.ScreenSaver");
        path = QStringLiteral("/org/freedesktop/ScreenSaver");
    } else if (mode == QLatin1String("portal")) {
        service = std::make_unique<Portal>();
        name = QStringLiteral("org.freedesktop.portal.Desktop");
        path = QStringLiteral("/org/freedesktop/portal/desktop");
    } else {
        return 2;
    }
    if (!bus.registerObject(path, service.get(), QDBusConnection::ExportAllSlots) || !bus.registerService(name)) {
        std::fputs(qPrintable(bus.lastError().message() + QLatin1Char('\n')), stderr);
        return 1;
    }
    note(QStringLiteral("ready"));
    return app.exec();
}

#include "standinsession.moc"
