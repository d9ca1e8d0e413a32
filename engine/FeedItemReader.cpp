#include "FeedItemReader.h"

#include "OutilAnalyseRSS.h"
#include "OutilGestionRegexDate.h"

#include <exception>
#include <iterator>
#include <optional>
#include <string_view>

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
    std::u16string_view token;
    ItemRule rule;
};

// Tested in this order against the child's name in upper case: the first token that the
// name holds anywhere chooses the rule ("media:title" is a title, "width" an identity).
constexpr NameToken nameTokens[] = {
    {u"TITLE", ReadTitle},         {u"LINK", ReadLink},           {u"GUID", ReadIdentity},
    {u"ID", ReadIdentity},         {u"IDENTIFIER", ReadIdentity}, {u"DESCRIPTION", ReadDescription},
    {u"SUMMARY", ReadDescription}, {u"PUBDATE", ReadDate},        {u"LASTBUILDDATE", ReadDate},
    {u"PUBLISHED", ReadDate},      {u"UPDATED", ReadDate},        {u"ENCLOSURE", ReadImage},
    {u"MEDIA", ReadImage},         {u"THUMBNAIL", ReadImage},
};

ItemRule RuleForUpperName(std::u16string_view upperName) {
    for (const NameToken& entry : nameTokens) {
        if (upperName.find(entry.token) != std::u16string_view::npos)
            return entry.rule;
    }
    return nullptr;
}

// Appends the ASCII text upper-cased; false when it holds another byte or does not fit.
bool AppendUpperAscii(std::string_view text, char16_t* buffer, std::size_t capacity, std::size_t& length) {
    if (length + text.size() > capacity)
        return false;
    for (const char byte : text) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
        buffer[length++] = byte >= 'a' && byte <= 'z' ? static_cast<char16_t>(byte - ('a' - 'A')) : byte;
    }
    return true;
}

// Most element names are short and ASCII: they are upper-cased from the document's bytes
// into a buffer on the stack.
ItemRule RuleForName(const XmlNode& node) {
    constexpr std::size_t capacity = 64;
    char16_t upper[capacity];
    std::size_t length = 0;
    const std::string_view prefix = node.NamePrefixUtf8();
    bool ascii = AppendUpperAscii(prefix, upper, capacity, length);
    if (ascii && !prefix.empty())
        ascii = AppendUpperAscii(":", upper, capacity, length);
    if (ascii && AppendUpperAscii(node.LocalNameUtf8(), upper, capacity, length))
        return RuleForUpperName(std::u16string_view(upper, length));
    const QString upperName = node.Name().toUpper();
    return RuleForUpperName(std::u16string_view(reinterpret_cast<const char16_t*>(upperName.utf16()),
                                                static_cast<std::size_t>(upperName.size())));
}

// Lower-cases nothing but ASCII letters: a name holding any other character is left to the
// full Unicode conversion.
bool EqualsIgnoringAsciiCase(std::string_view name, const char* word, bool& decided) {
    decided = true;
    std::size_t i = 0;
    for (; i < name.size(); ++i) {
        const char byte = name[i];
        if (static_cast<unsigned char>(byte) >= 0x80) {
            decided = false;
            return false;
        }
        const char lower = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
        if (word[i] == '\0' || lower != word[i])
            return false;
    }
    return word[i] == '\0';
}

}  // namespace

bool IsCharacterData(const XmlNode& node) {
    const XmlNodeKind kind = node.Kind();
    return kind == XmlNodeKind::Text || kind == XmlNodeKind::CData || kind == XmlNodeKind::Comment;
}

// No real text of a feed comes near this many UTF-16 units (a description is cut to a few
// hundred characters by its cleaning when it holds spaces); a longer text is stored cut to
// it, on a character boundary, so that one item cannot fill the store or the lists.
QString CappedForStore(QString text) {
    if (text.size() <= MaxStoredTextLength)
        return text;
    const bool splitsPair = text[MaxStoredTextLength - 1].isHighSurrogate();
    text.truncate(splitsPair ? MaxStoredTextLength - 1 : MaxStoredTextLength);
    return text;
}

// A prefixed name holds ":", which the word does not.
bool NodeIs(const XmlNode& node, const char* word) {
    if (IsCharacterData(node) || !node.NamePrefixUtf8().empty())
        return false;
    bool decided = false;
    const bool equal = EqualsIgnoringAsciiCase(node.LocalNameUtf8(), word, decided);
    return decided ? equal : node.Name().toLower() == QLatin1String(word);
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
        if (const ItemRule rule = RuleForName(child))
            rule(child, values);
    }
    if (values.link.isEmpty())
        values.link = values.permaLink;
    if (values.title.isEmpty() || values.identity.isEmpty() || values.description.isEmpty())
        return nullptr;
    auto record = std::make_unique<TInfoNotification>();
    record->SetURL(CappedForStore(std::move(values.link)));
    record->SetURLImage(CappedForStore(std::move(values.image)));
    record->SetDescription(CappedForStore(std::move(values.description)));
    record->SetTitle(CappedForStore(std::move(values.title)));
    record->SetMD5(CappedForStore(std::move(values.identity)));
    if (values.date)
        record->SetDatePub(*values.date);
    return record;
}
