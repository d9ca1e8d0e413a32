/*
 * Serves two RSS feeds and one drawn PNG from a loopback server for the screenshot tour. The
 * constructor registers the three routes before starting the server. The feed documents are built
 * afresh on each request, because they embed the server's own address, which is only known once it
 * listens. The picture is drawn once and kept. Every answer carries a Last-Modified date one day
 * ahead.
 */
#include "GenealogySite.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

// The C locale keeps English day and month names whatever the machine's locale, giving text such
// as "Thu, 28 Nov 2024 23:59:58 GMT".
QString HttpDate(const QDateTime& moment) {
    return QLocale::c().toString(moment.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

struct FeedItem {
    QString title;
    QString description;
    // Appended to the site's address for the enclosure's URL.
    QString picture;  // path on the site, or empty
};

// A page of an old parish register, drawn: the picture of an item.
QByteArray RegisterPicture() {
    // A brown background, a rounded light page, twelve wavy ink lines and a red circle near the
    // lower right corner.
    QImage page(640, 420, QImage::Format_RGB32);
    page.fill(QColor(92, 64, 40));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 220, 184));
    painter.drawRoundedRect(QRectF(40, 24, 560, 372), 6, 6);
    painter.setPen(QPen(QColor(70, 52, 36), 2.2));
    for (int line = 0; line < 12; ++line) {
        QPainterPath stroke;
        // Lines are 27 pixels apart from y = 60, so the last is at 60 + 11 × 27 = 357.
        const double y = 60 + line * 27;
        stroke.moveTo(80, y);
        for (int x = 80; x < 560; x += 12)
            stroke.lineTo(x, y + ((x / 12 + line) % 3 - 1) * 3.0);
        painter.drawPath(stroke);
    }
    painter.setPen(QPen(QColor(120, 30, 30), 3));
    painter.drawEllipse(QPointF(520, 340), 32, 32);
    painter.end();
    // Encoded as PNG into memory, since the bytes are served directly.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "PNG");
    return png;
}

// Title and link are HTML-escaped, while descriptions go unescaped inside CDATA. Items are
// numbered from 1, and each uses the link plus "article-N" as both link and guid. Publication
// dates start one hour before now and go back two hours per item, so item 1 is 3 hours old and
// item 2 is 5 hours old.
QByteArray Rss(const QString& title, const QString& link, const QList<FeedItem>& items, const QString& site) {
    QString text = QStringLiteral(
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                       "<title>%1</title><link>%2</link><language>fr</language>")
                       .arg(title.toHtmlEscaped(), link.toHtmlEscaped());
    QDateTime published = QDateTime::currentDateTimeUtc().addSecs(-3600);
    int number = 0;
    for (const FeedItem& item : items) {
        ++number;
        text += QStringLiteral(
                    "<item><title>%1</title><link>%2article-%3</link><guid>%2article-%3</guid>"
                    "<pubDate>%4</pubDate><description><![CDATA[%5]]></description>")
                    .arg(item.title.toHtmlEscaped(), link.toHtmlEscaped(), QString::number(number),
                         HttpDate(published.addSecs(qint64{-7200} * number)), item.description);
        if (!item.picture.isEmpty())
            text += QStringLiteral("<enclosure url=\"%1%2\" type=\"image/png\" length=\"1\"/>").arg(site, item.picture);
        text += QStringLiteral("</item>");
    }
    return (text + QStringLiteral("</channel></rss>\n")).toUtf8();
}

// Only the first item carries a picture, the one the tour shows as popup-picture.png.
QList<FeedItem> CircleItems() {
    return {
        {GenealogySite::PictureTitle,
         QStringLiteral("Les baptêmes, mariages et sépultures de la paroisse Sainte-Madeleine ont été numérisés "
                        "et indexés par nos bénévoles : plus de 12 000 actes sont désormais consultables."),
         QStringLiteral("/images/registre-vezelay.png")},
        {QStringLiteral("Permanence d'entraide samedi 9 janvier à Avallon"),
         QStringLiteral("Nos bénévoles vous accueillent de 14 h à 17 h à la salle des fêtes pour vous aider "
                        "à lever vos blocages."),
         {}},
        {QStringLiteral("Relevés des mariages de Quarré-les-Tombes"),
         QStringLiteral("1 214 mariages de 1668 à 1902 ajoutés à la base des adhérents."),
         {}},
    };
}

QList<FeedItem> ArchivesItems() {
    // Repeated eight times below, so the first item's description is far longer than any window.
    const QString paragraph = QStringLiteral(
        "Les registres des baptêmes, mariages et sépultures tenus par les curés jusqu'en 1792, puis les "
        "registres d'état civil des naissances, mariages et décès tenus par les maires, ont été "
        "numérisés "
        "à partir des collections du greffe et des communes. Chaque commune est accompagnée de ses "
        "tables "
        "décennales, qui permettent de retrouver un acte sans parcourir toute une décennie. ");
    return {
        {GenealogySite::LongTitle, paragraph.repeated(8), {}},
        {QStringLiteral("Les recensements de population de 1836 à 1936 sont consultables"),
         QStringLiteral("Vingt recensements, commune par commune, avec un index des noms."),
         {}},
    };
}

void Serve(httplib::Server& server, const std::string& path, const std::string& type,
           const std::function<QByteArray()>& body) {
    // Type and body are copied into the handler, and the body is called on every request, so each
    // answer is built at that moment.
    server.Get(path, [type, body](const httplib::Request&, httplib::Response& response) {
        // Always newer than the last poll, so every poll reads the document.
        response.set_header("Last-Modified", HttpDate(QDateTime::currentDateTimeUtc().addDays(1)).toStdString());
        response.set_content(body().toStdString(), type);
    });
}

}  // namespace

// The documents name the site's own address, known once the server listens: they are
// made when asked for.
GenealogySite::GenealogySite() {
    Serve(server.Server(), "/feeds/morvan.xml", "application/rss+xml", [this] {
        return Rss(GenealogySite::CircleName, QStringLiteral("https://www.cercle-genealogique-morvan.example/"),
                   CircleItems(), server.Url(""));
    });
    Serve(server.Server(), "/feeds/nievre.xml", "application/rss+xml", [this] {
        return Rss(GenealogySite::ArchivesName,
                   QStringLiteral("https://archives.nievre.example/recherche/registres-paroissiaux-et-etat-civil/"
                                  "nouveautes-de-la-semaine/"),
                   ArchivesItems(), server.Url(""));
    });
    // Drawn once here and captured by value; the handler returns the same bytes on every request.
    const QByteArray picture = RegisterPicture();
    Serve(server.Server(), "/images/registre-vezelay.png", "image/png",
          [picture]() -> const QByteArray& { return picture; });
    // Started only after all three routes are registered.
    server.Start();
}
