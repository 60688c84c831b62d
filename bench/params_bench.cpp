// Platform parameters: the payments section from its reply to the first
// painted frame (goal: under 100 ms), and the unsaved-changes check that
// runs on every keystroke (goal: under 1 ms).
#include "BenchOffline.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "panel/Params.h"
#include "ui/Theme.h"
#include "ui/UiFields.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace tamvo::app;

namespace {

// A whole record as the service sends it, read-only keys included.
QJsonObject benchRecord()
{
    QJsonObject r{
        {"streamerPercent", 70}, {"agencyPercent", 10}, {"guestSharePercent", 50}, {"minAge", 18},
        {"coinPriceCentavos", 7}, {"convertBonusPercent", 10}, {"minWithdrawalCentavos", 5000},
        {"withdrawalDailyStreamerCentavos", 100000}, {"withdrawalDailyAgencyCentavos", 500000},
        {"sitePurchaseAndroid", false}, {"sitePurchaseIos", true}, {"sitePurchaseMacos", true},
        {"sitePurchaseWindows", false}, {"sitePurchaseWeb", true}, {"googleFeePercent", 15}, {"appleFeePercent", 15},
        {"siteDiscountPercent", 10}, {"siteMinCoins", 50}, {"siteMaxCoins", 100000}, {"efiBoleto", true},
        {"efiBoletoMinCentavos", 500}, {"efiClientId", "Client_Id_tamvo"}, {"efiPixKey", "pix@tamvo.test"},
        {"efiAccountId", "acc-123"}, {"efiSandbox", true}, {"stripePublishableKey", "pk_test_51abc"},
        {"efiClientSecretSet", true}, {"stripeSecretKeySet", true}, {"efiCertificateSet", true},
        {"efiCertificateName", "producao.p12"}, {"efiReady", true}, {"stripeReady", true}, {"stripeWebhookSet", false},
        {"mailSmtp", "smtp.tamvo.test"}, {"mailPort", 587},
    };
    return r;
}

void BM_PaymentsReplyToFirstPaint(benchmark::State &state)
{
    const QJsonObject record = benchRecord();
    for (auto _ : state) {
        state.PauseTiming();
        auto *page = new Params(QStringLiteral("payments"));
        page->resize(900, 1400);
        page->show();
        QImage frame(page->size(), QImage::Format_ARGB32_Premultiplied);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        page->showRecord(record);
        QCoreApplication::sendPostedEvents();
        page->render(&frame);
        state.PauseTiming();
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaymentsReplyToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_DirtyCheckPerKeystroke(benchmark::State &state)
{
    auto *page = new Params(QStringLiteral("payments"));
    page->resize(900, 1400);
    page->showRecord(benchRecord());
    QLineEdit *line = page->field(QStringLiteral("siteMaxCoins"))->lineEdit();
    bool grow = true;
    for (auto _ : state) {
        // One key typed or erased: the body is rebuilt and compared.
        if (grow)
            line->insert(QStringLiteral("1"));
        else
            line->backspace();
        grow = !grow;
    }
    delete page;
}
BENCHMARK(BM_DirtyCheckPerKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runOffline(argc, argv, [] {
        // No service: the page's own load fails at once and is not measured.
        qputenv("TAMVO_API_URL", "https://127.0.0.1:9");
        Api::init();
        I18n::instance()->set(QStringLiteral("pt"));
    });
}
