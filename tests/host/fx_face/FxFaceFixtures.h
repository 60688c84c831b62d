#pragma once

#include "FxResources.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QtTest>

// Points the face code at the installed models (unless TAMVO_FX_RESOURCES
// already names a folder). Call before the first model is loaded.
inline void useInstalledFxResources()
{
    if (qEnvironmentVariableIsEmpty("TAMVO_FX_RESOURCES"))
        qputenv("TAMVO_FX_RESOURCES", QByteArray(TAMVO_FX_RESOURCES_DIR));
}

// A missing model fails the test loudly: CI installs them.
#define FX_REQUIRE_RESOURCE(name)                                                                           \
    do {                                                                                                     \
        const QString _p = fx::resourcePath(QLatin1String(name));                                            \
        if (!QFileInfo::exists(_p))                                                                          \
            QFAIL(qPrintable(QStringLiteral("missing %1: run tools/install-fx-models.sh %2").arg(_p, fx::resourceDir()))); \
    } while (0)

// The NASA astronaut portrait (public domain), 512 x 512, as 32-bit BGRA.
inline QImage astronautFrame()
{
    QImage img(QStringLiteral(TAMVO_FIXTURES_DIR "/faces/astronaut.png"));
    return img.convertToFormat(QImage::Format_RGB32);
}

// A picture with no face: soft stripes and a few shapes.
inline QImage noFaceFrame(int w = 512, int h = 512)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(220, 200, 120));
    p.fillRect(img.rect(), g);
    p.setBrush(QColor(30, 140, 60));
    p.drawRect(w / 8, h / 2, w / 3, h / 3);
    p.setBrush(QColor(200, 60, 60));
    p.drawEllipse(QPoint(3 * w / 4, h / 4), w / 10, h / 10);
    return img;
}
