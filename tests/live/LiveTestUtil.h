#pragma once

#include "support/ServiceFixture.h"
#include "support/SignedIn.h"

#include "live/Likes.h"
#include "ui/Navigator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QtTest>
#include <memory>

namespace tamvo::test {

// A JSON object written inline in a test.
inline QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Signs a demo account in afresh and puts a new navigator on screen with an
// empty first page.
inline bool signInWithNavigator(ServiceFixture &service, const QString &who, std::unique_ptr<app::Navigator> &nav,
                                QSize size = {600, 900})
{
    using namespace tamvo::app;
    nav.reset();
    if (!signInAs(service, who))
        return false;
    nav = std::make_unique<Navigator>();
    nav->resize(size);
    nav->push(new QWidget);
    nav->show();
    return true;
}

// How many pixels in a heart's colour the window's picture shows where the
// floating hearts' layer lies: what a user sees of the rising hearts.
inline int heartPixelsSeen(const app::FloatingHearts *hearts)
{
    QWidget *top = hearts->window();
    const QImage picture = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area = QRect(hearts->mapTo(top, QPoint()), hearts->size()).intersected(picture.rect());
    int seen = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            for (const QRgb heart : app::FloatingHearts::colors)
                if (std::abs(qRed(c) - qRed(heart)) + std::abs(qGreen(c) - qGreen(heart)) + std::abs(qBlue(c) - qBlue(heart)) <= 24) {
                    ++seen;
                    break;
                }
        }
    return seen;
}

// The windows the hearts are looked at in: a phone's and a wide one.
inline void heartsWindowRows()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("phone") << QSize(480, 860);
    QTest::newRow("wide") << QSize(1600, 1000);
}

// Whether the window's picture comes to show clearly more heart pixels in the
// layer than `before`; says how many it saw last when not.
inline bool heartsRiseSeen(const app::FloatingHearts *hearts, int before, QString *why)
{
    int seen = 0;
    const bool risen = QTest::qWaitFor([&] { return (seen = heartPixelsSeen(hearts)) > before + 150; }, 5000);
    *why = QStringLiteral("%1 heart pixels seen, %2 before").arg(seen).arg(before);
    return risen;
}

} // namespace tamvo::test
