// Colour emoji in the chat over video: the lines' soft shadow must leave the
// emoji drawn whole, in the chat and in every text drawn after it.
#include "support/TestEnv.h"

#include "live/LiveChat.h"
#include "ui/Theme.h"

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>

#include <cstdlib>

using namespace tamvo::app;

namespace {

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // a yellow face

// Pixels of a strong colour: the emoji's yellow, not the white text, the
// grey names or the black shadow.
int colouredPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 120 && c.value() > 120)
                ++n;
        }
    return n;
}

QImage drawn(QWidget &w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    w.render(&image);
    return image;
}

// The emoji's coloured pixels in a chat line: the line drawn by the chat
// list with the emoji, less the same line without it.
int emojiInChat(const QJsonObject &line)
{
    auto draw = [](const QJsonObject &m) {
        LiveChatList list({}, QStringLiteral("3"), QStringLiteral("Luna"));
        list.resize(360, 120);
        list.setEvents({*LiveEvent::from(m)});
        return colouredPixels(drawn(list));
    };
    QJsonObject plain = line;
    plain[QStringLiteral("text")] = line.value(QStringLiteral("text")).toString().remove(kEmoji);
    return draw(line) - draw(plain);
}

int emojiInLabel()
{
    QLabel label(kEmoji);
    label.setFont(AppTheme::body(ChatColors::textSize));
    label.setStyleSheet(QStringLiteral("color: white; background: black;"));
    label.resize(80, 40);
    return colouredPixels(drawn(label));
}

} // namespace

class TestChatEmoji : public QObject {
    Q_OBJECT
private slots:
    // Drawn first in the process: a shadow made from the text's outlines
    // left the emoji of every later text drawn half or not at all.
    void emojiKeepTheirColour()
    {
        const int chat = emojiInChat({{"id", "1"}, {"text", "oi " + kEmoji + " tudo bem"},
                                      {"user", QJsonObject{{"nickname", "Bia"}}}});
        const int system = emojiInChat({{"id", "2"}, {"type", "system"}, {"text", "Bia entrou " + kEmoji}});
        const int label = emojiInLabel();
        // The face fills well over a third of its square.
        const int px = AppTheme::body(ChatColors::textSize).pixelSize();
        const QString counts = QStringLiteral("chat %1, system %2, label %3").arg(chat).arg(system).arg(label);
        QVERIFY2(chat > px * px / 3, qPrintable(counts));
        QVERIFY2(system > px * px / 3, qPrintable(counts));
        QVERIFY2(label > px * px / 3, qPrintable(counts));
        QVERIFY2(std::abs(label - chat) < label / 4, qPrintable(counts));
    }
};

TAMVO_TEST_MAIN(TestChatEmoji)
#include "tst_chat_emoji.moc"
