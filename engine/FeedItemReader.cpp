#include "FeedItemReader.h"

#include "OutilAnalyseRSS.h"
#include "OutilGestionRegexDate.h"

#include <exception>
#include <iterator>
#include <optional>

namespace {

// The values of one item while its children are read; for each, the last child in
// document order that writes it wins. Without a date read, the item is dated by the
// current time, taken when its record is made.
struct ItemValues {
    QString title;
    QString identity;
    QString description;
    QString link;
    QString image;
    QString permaLink;
    std::optional<TDateTime> date;
};

using ItemRule = void (*)(const XmlNode& child, ItemValues& values);

void ReadTitle(const XmlNode& child, ItemValues& values) {
    values.title = child.Text();
}

// An empty link element gives its address through an attribute (Atom's href).
void ReadLink(const XmlNode& child, ItemValues& values) {
    values.link = child.Text();
    if (!values.link.isEmpty())
        return;
    for (const char* attribute : {"href", "url", "uri"}) {
        if (child.HasAttribute(QLatin1String(attribute))) {
            values.link = child.Attribute(QLatin1String(attribute));
            return;
        }
    }
}

void ReadIdentity(const XmlNode& child, ItemValues& values) {
    values.identity = child.Text();
    if (child.HasAttribute(QStringLiteral("isPermaLink")) && child.Attribute(QStringLiteral("isPermaLink")) == u"true")
        values.permaLink = values.identity;
}

// The picture comes from the raw description, before cleaning removes its tags.
void ReadDescription(const XmlNode& child, ItemValues& values) {
    values.description = child.Text();
    values.image = TAnalyseRSS::GetImageFromDescription(values.description);
    TAnalyseRSS::CleanDescription(values.description);
}

// A date that cannot be read or does not exist leaves the date read before it.
void ReadDate(const XmlNode& child, ItemValues& values) {
    try {
        values.date = GetDateFromString(child.Text());
    } catch (const std::exception&) {
    }
}

void ReadImage(const XmlNode& child, ItemValues& values) {
    if (child.HasAttribute(QStringLiteral("url")))
        values.image = child.Attribute(QStringLiteral("url"));
}

struct NameToken {
    QLatin1String token;
    ItemRule rule;
};

// Tested in this order against the child's name in upper case: the first token that the
// name holds anywhere chooses the rule ("media:title" is a title, "width" an identity).
const NameToken nameTokens[] = {
    {QLatin1String("TITLE"), ReadTitle},         {QLatin1String("LINK"), ReadLink},
    {QLatin1String("GUID"), ReadIdentity},       {QLatin1String("ID"), ReadIdentity},
    {QLatin1String("IDENTIFIER"), ReadIdentity}, {QLatin1String("DESCRIPTION"), ReadDescription},
    {QLatin1String("SUMMARY"), ReadDescription}, {QLatin1String("PUBDATE"), ReadDate},
    {QLatin1String("LASTBUILDDATE"), ReadDate},  {QLatin1String("PUBLISHED"), ReadDate},
    {QLatin1String("UPDATED"), ReadDate},        {QLatin1String("ENCLOSURE"), ReadImage},
    {QLatin1String("MEDIA"), ReadImage},         {QLatin1String("THUMBNAIL"), ReadImage},
};

ItemRule RuleForUpperName(const QString& upperName) {
    for (const NameToken& entry : nameTokens) {
        if (upperName.contains(entry.token))
            return entry.rule;
    }
    return nullptr;
}

// Most names are ASCII: they are upper-cased into a buffer on the stack.
ItemRule RuleForName(const QString& name) {
    constexpr qsizetype bufferSize = 64;
    if (name.size() > bufferSize)
        return RuleForUpperName(name.toUpper());
    char16_t upper[bufferSize];
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (unit >= 0x80)
            return RuleForUpperName(name.toUpper());
        upper[i] = unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
    }
    return RuleForUpperName(QString::fromRawData(reinterpret_cast<const QChar*>(upper), name.size()));
}

bool IsCharacterData(const XmlNode& node) {
    const XmlNodeKind kind = node.Kind();
    return kind == XmlNodeKind::Text || kind == XmlNodeKind::CData || kind == XmlNodeKind::Comment;
}

}  // namespace

bool NodeIs(const XmlNode& node, const char* word) {
    return !IsCharacterData(node) && node.Name().toLower() == QLatin1String(word);
}

bool IsFeedItem(const XmlNode& node) {
    return NodeIs(node, "item") || NodeIs(node, "entry");
}

void ForEachFeedItem(const XmlNode& node, const std::function<void(const XmlNode& item)>& visit) {
    for (XmlNode child : node.Children()) {
        if (IsFeedItem(child))
            visit(child);
        else
            ForEachFeedItem(child, visit);
    }
}

std::unique_ptr<TInfoNotification> ReadFeedItem(const XmlNode& item) {
    if (!IsFeedItem(item))
        return nullptr;
    ItemValues values;
    for (XmlNode child : item.Children()) {
        // Text, CDATA and comment nodes carry DOM names that hold no token.
        if (IsCharacterData(child))
            continue;
        if (const ItemRule rule = RuleForName(child.Name()))
            rule(child, values);
    }
    if (values.link.isEmpty())
        values.link = values.permaLink;
    if (values.title.isEmpty() || values.identity.isEmpty() || values.description.isEmpty())
        return nullptr;
    auto record = std::make_unique<TInfoNotification>();
    record->SetURL(values.link);
    record->SetURLImage(values.image);
    record->SetDescription(values.description);
    record->SetTitle(values.title);
    record->SetMD5(values.identity);
    if (values.date)
        record->SetDatePub(*values.date);
    return record;
}
