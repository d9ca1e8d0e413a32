/*
 * Builds sample RSS 2.0 feeds and serves them from a loopback server. SampleItems makes the items,
 * Rss2Document renders them, and SetFeed stores the bytes under a name. The request handler looks
 * that name up under the mutex, so a test can replace a feed while the server thread answers.
 * Downloads counts the request lines the server recorded.
 */
#include "FeedSite.h"

#include <QLocale>

#include <algorithm>

std::vector<SampleItem> SampleItems(const QString& prefix, int count, const QDateTime& newest) {
    std::vector<SampleItem> items;
    for (int number = 1; number <= count; ++number) {
        const QString title = QStringLiteral("%1 %2").arg(prefix).arg(number);
        items.push_back(
            {title,
             QStringLiteral("urn:%1:%2").arg(QString(prefix).replace(QLatin1Char(' '), QLatin1Char('-'))).arg(number),
             QStringLiteral("<p>Résumé de <b>%1</b> : des actes retrouvés.</p>").arg(title),
             QStringLiteral("https://example.org/%1/%2").arg(prefix.toHtmlEscaped()).arg(number),
             newest.addSecs(-3600LL * (count - number))});
    }
    return items;
}

QByteArray Rss2Document(const QString& channelLink, const std::vector<SampleItem>& items) {
    // The C locale gives the English day and month names that RSS dates use, whatever the test
    // program's locale is.
    const QLocale c = QLocale::c();
    QString text = QStringLiteral(
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                       "<title>Exemple</title><link>%1</link><description>Exemple</description>")
                       .arg(channelLink.toHtmlEscaped());
    for (const SampleItem& item : items) {
        text += QStringLiteral(
                    "<item><title>%1</title><link>%2</link><guid>%3</guid>"
                    "<pubDate>%4</pubDate><description><![CDATA[%5]]></description></item>")
                    .arg(item.title.toHtmlEscaped(), item.link.toHtmlEscaped(), item.guid.toHtmlEscaped(),
                         c.toString(item.published.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")),
                         item.description);
    }
    text += QStringLiteral("</channel></rss>\n");
    return text.toUtf8();
}

FeedSite::FeedSite() {
    server.Server().Get(R"(/feeds/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
        QByteArray document;
        {
            std::lock_guard lock(mutex);
            const auto found = documents.find(request.matches[1].str());
            if (found == documents.end()) {
                response.status = 404;
                return;
            }
            // The document is copied under the lock, so SetFeed may replace it while the response
            // is built.
            document = found->second;
        }
        const QDateTime tomorrow = QDateTime::currentDateTimeUtc().addDays(1);
        response.set_header(
            "Last-Modified",
            QLocale::c().toString(tomorrow, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString());
        response.set_content(document.toStdString(), "application/rss+xml");
    });
    server.Start();
}

void FeedSite::SetFeed(const std::string& name, QByteArray document) {
    std::lock_guard lock(mutex);
    documents[name] = std::move(document);
}

QString FeedSite::Url(const std::string& name) const {
    return server.Url("/feeds/" + name);
}

int FeedSite::Downloads(const std::string& name) const {
    const std::string line = "GET /feeds/" + name;
    const std::vector<std::string> requests = server.Requests();
    // A request counts only when its recorded entry equals this line exactly.
    return static_cast<int>(std::count(requests.begin(), requests.end(), line));
}
