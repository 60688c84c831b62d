// Renders a screen of the app to a PNG, for a person to look at:
//   tamvo_shot NAME OUT.png [WIDTHxHEIGHT] [light|dark]
// NAME "main" is the whole window as the program starts. A size or theme
// given here wins over the screen's own.
#include "runner/AppDelegate.h"
#include "runner/MainWindow.h"

#include "engine/EngineView.h"

#include "engine/Engine.h"

#include <QApplication>
#include <QLibrary>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        fprintf(stderr, "usage: tamvo_shot NAME OUT.png [WIDTHxHEIGHT] [light|dark]\n");
        return 2;
    }
    const QString name = args.at(1);
    const QString out = args.at(2);
    QSize size(1280, 820);
    for (const QString &arg : args.mid(3)) {
        const QStringList wh = arg.split('x');
        if (wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
    }

    tamvo::host::AppDelegate delegate;
    tamvo::host::MainWindow window;
    window.resize(size);
    window.awakeFromNib();
    window.show();

    int status = 1;
    int exitCode = 0;
    QObject::connect(window.engineView(), &tamvo::EngineView::started, &app, [&](bool ok) {
        if (ok && name != QLatin1String("main")) {
            // The library is loaded already; this only finds its symbols.
            QLibrary library(tamvo::Engine::defaultAppLibraryPath());
            auto shot = reinterpret_cast<bool (*)(const char *)>(library.resolve("tamvo_app_shot"));
            auto names = reinterpret_cast<const char *(*)()>(library.resolve("tamvo_app_shot_names"));
            if (!shot || !shot(name.toUtf8().constData())) {
                fprintf(stderr, "tamvo_shot: unknown screen '%s' (known: main %s)\n", qPrintable(name),
                        names ? names() : "");
                app.exit(2);
                return;
            }
        }
        // Let the first layout and paint settle before grabbing.
        QTimer::singleShot(400, &app, [&, ok] {
            const bool saved = window.grab().save(out);
            fprintf(stderr, "tamvo_shot: %s %s\n", saved ? "wrote" : "could not write", qPrintable(out));
            status = ok && saved ? 0 : 1;
            app.quit();
        });
    });
    QTimer::singleShot(60000, &app, [&] { app.quit(); });
    exitCode = app.exec();
    return exitCode == 2 ? 2 : status;
}
