// The mail client orvantaclient. The station starts it from its program folder; it keeps its
// settings in "Orvanta.CFG" there and runs until its window closes. The link's local ports can
// be moved with ORVANTACLIENT_PORT and ORVANTACLIENT_STATION_PORT (used by tests that run
// several links at once).
#include "mailclient/MailForm.h"
#include "platform/clock.h"
#include "platform/curl_http_client.h"
#include "platform/own_address.h"

#include <QApplication>
#include <QMessageBox>

namespace {

quint16 portFromEnvironment(const char* name, quint16 fallback) {
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(name, &ok);
    return ok && port > 0 && port <= 65535 ? static_cast<quint16>(port) : fallback;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    cw::SteadyClock clock;
    cw::CurlHttpClient http;
    cw::MailClientSetup setup;
    setup.http = &http;
    setup.clock = &clock;
    setup.programFolder = QCoreApplication::applicationDirPath();
    setup.ownAddress = cw::ownAddressText();
    setup.localPort = portFromEnvironment("ORVANTACLIENT_PORT", cw::CLIENT_OV_PORT);
    setup.stationPort = portFromEnvironment("ORVANTACLIENT_STATION_PORT", cw::DALVO_OV_PORT);
    setup.showError = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, "Orvanta Client", text, QMessageBox::Ok);
    };

    cw::TMailForm MailForm(setup);
    QObject::connect(&MailForm, &cw::TMailForm::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    MailForm.show();
    return app.exec();
}
