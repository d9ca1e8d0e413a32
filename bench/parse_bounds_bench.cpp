// What reading one document costs, hostile documents beside plain ones of the same size and
// shape: each document is read (parse, mapping of its items, cleaning) in a process of its
// own, measured by the kernel: CPU time, peak resident memory, and how the reading ended.
// Each process runs under a kill time-out and an address-space limit, so that the benchmark
// stays bounded whatever the reading does.
//
//   parse_bounds_bench [case name ...]      (default: every case)
//   parse_bounds_bench --read FILE          (the child: reads one document)
#include "BenchSupport.h"
#include "Exception.h"
#include "OutilAnalyseRSS.h"
#include "XmlDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// 4 GiB, which is 4 shifted left by 30 bits. Each child gets it as its address-space limit, so a
// reading that grows past it fails inside that child. main prints it back as addressSpaceLimit >>
// 30, which is 4.
constexpr long long addressSpaceLimit = 4LL << 30;
// 32 MiB (33,554,432 bytes) is the size Rss pads a document up to when it is given this as `size`,
// as the cases whose names end in 32MiB are.
constexpr long long bodyCap = 32LL << 20;

// The index makes each item's title and guid distinct. The description goes in unescaped, so
// entity references such as "&e;" stay markup for the parser to expand. `more` adds further
// elements after the description, inside the same item.
std::string Item(int index, const std::string& description, const std::string& more = {}) {
    const std::string id = std::to_string(index);
    return "<item><title>Article " + id + "</title><guid>urn:b:" + id + "</guid><description>" + description +
           "</description>" + more + "</item>\n";
}

// An RSS 2.0 document: the document type, comments that pad it to `size` bytes when it is
// shorter (before the items, as libxml2 weighs expansion against what it has read; comments of
// 1 MB, under its bound on one comment), then the channel's content.
std::string Rss(const std::string& doctype, const std::string& content, long long size = 0) {
    // The declaration names UTF-8 first in the document, so Encoded's find of "UTF-8" lands here
    // and not in any content.
    const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
                              "<rss version=\"2.0\"><channel><title>Banc</title><link>http://example.org/</link>\n";
    const std::string end = "</channel></rss>\n";
    std::string padding;
    // With the default size of 0, or any size the document already reaches, `missing` is zero or
    // negative and no padding is added.
    long long missing = size - static_cast<long long>(start.size() + content.size() + end.size());
    // Each comment needs 8 bytes of framing, so a gap of 8 bytes or fewer stays unfilled, and the
    // result may fall up to 8 bytes short of `size`. For example, a gap of 2,500,000 gives two
    // comments of 1,048,576 bytes and a third of 402,848, leaving 0.
    while (missing > 8) {
        const long long length = std::min<long long>(missing, 1 << 20) - 8;  // "<!--" and "-->\n" add 8
        padding += "<!--" + std::string(static_cast<std::size_t>(length), ' ') + "-->\n";
        missing -= length + 8;
    }
    return start + padding + content + end;
}

// With `parameter` set this gives a parameter entity, for example <!ENTITY % p "...">, which is
// referenced as %p; inside the document type. The value is quoted as given, so it must not contain
// a double quote.
std::string EntityDeclaration(const std::string& name, const std::string& value, bool parameter = false) {
    return std::string("<!ENTITY ") + (parameter ? "% " : "") + name + " \"" + value + "\">";
}

// `count` items whose descriptions are `description`.
std::string Items(int count, const std::string& description) {
    std::string items;
    for (int index = 0; index < count; ++index)
        items += Item(index, description);
    return items;
}

// One description of about `size` bytes: text with `unit` every `spacing` characters.
std::string SpreadDescription(long long size, const std::string& unit, int count) {
    // Integer division sets the spacing. For example, 9,900,000 bytes and 2,000 units give 4,950
    // x's before each "&a;", which is 2,000 × 4,953 = 9,906,000 bytes. The reserve below, size +
    // count × unit size, covers that length.
    const long long spacing = size / count;
    std::string text;
    text.reserve(static_cast<std::size_t>(size + count * static_cast<long long>(unit.size())));
    for (int index = 0; index < count; ++index)
        text += std::string(static_cast<std::size_t>(spacing), 'x') + unit;
    return text;
}

// Elements named `name` with `attributes` attributes each, `count` of them, one a line.
std::string ElementsWithAttributes(const std::string& name, int attributes, int count) {
    std::string elements;
    // Each attribute is " a" plus six zero-padded digits plus an empty value: 11 bytes, so the
    // 32-byte buffer fits it. Names are distinct within an element. 100,000 attributes take
    // a000000 to a099999, about 1.1 MB.
    char attribute[32];
    for (int element = 0; element < count; ++element) {
        elements += "<" + name;
        for (int index = 0; index < attributes; ++index) {
            std::snprintf(attribute, sizeof attribute, " a%06d=\"\"", index);
            elements += attribute;
        }
        elements += "/>\n";
    }
    return elements;
}

// `depth` elements declaring `perElement` namespaces each, nested or side by side, then
// `count` empty elements inside the last one or after them.
std::string NamespaceDeclarations(int depth, int perElement, int count, bool nested) {
    std::string start;
    std::string end;
    // Nested elements stay open, so every declaration is in scope for the elements placed inside
    // the last one. Side by side, each element closes itself, so the elements after them see none.
    // Prefixes p<level>_<index> never repeat on one element.
    for (int level = 0; level < depth; ++level) {
        start += "<e";
        for (int index = 0; index < perElement; ++index)
            start += " xmlns:p" + std::to_string(level) + "_" + std::to_string(index) + "=\"u\"";
        start += nested ? ">" : "/>";
        end += nested ? "</e>" : "";
    }
    return start + Repeated("<a/>", count) + end;
}

// `count` values t0, t1... of a list "(t0|t1|...)".
std::string ListedValues(int count) {
    // For example, a count of 3 gives "(t0|t1|t2)".
    std::string values;
    for (int index = 0; index < count; ++index)
        values += (index == 0 ? "(t" : "|t") + std::to_string(index);
    return values + ")";
}

// `count` attribute declarations of elements l0, l1... each listing `values` values, or when
// `listed` is false the same lists as their default values.
std::string ListDeclarations(int values, int count, bool listed) {
    // With listed, each declaration is an enumerated type with default t0, as in <!ATTLIST l0 k
    // (t0|t1) "t0">. Otherwise the same characters become a CDATA default string, so the control
    // is almost the same size with no enumeration to build.
    const std::string list = ListedValues(values);
    std::string declarations;
    for (int index = 0; index < count; ++index)
        declarations +=
            "<!ATTLIST l" + std::to_string(index) + " k " + (listed ? list + " \"t0\">" : "CDATA \"" + list + "\">");
    return declarations;
}

// An RSS document written in `encoding` (the name its declaration gives), converted by iconv.
std::string Encoded(const std::string& encoding, const std::string& doctype, const std::string& content) {
    std::string utf8 = Rss(doctype, content);
    // The declaration now names the target encoding, so the parser decodes with the same encoding
    // iconv writes.
    utf8.replace(utf8.find("UTF-8"), 5, encoding);
    const iconv_t converter = iconv_open(encoding.c_str(), "UTF-8");
    // When iconv does not know the encoding, the case's document is the empty string.
    if (converter == reinterpret_cast<iconv_t>(-1))
        return {};
    // The output buffer is twice the UTF-8 size. After conversion it is cut to the bytes written,
    // measured by the space iconv left unused.
    std::string converted(utf8.size() * 2, '\0');
    char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char* out = converted.data();
    std::size_t outLeft = converted.size();
    iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    converted.resize(converted.size() - outLeft);
    return converted;
}

// Inside an element declaring prefix q, 246 nested elements declaring 255 prefixes each, and
// inside them `count` elements of 255 attributes: prefixed by q, whose look-up passes every
// declaration in scope, or unprefixed, which no look-up concerns.
std::string AttributesInNestedNamespaces(int count, bool prefixed) {
    std::string element = "<q:e";
    for (int index = 0; index < 255; ++index)
        element += (prefixed ? " q:a" : " a") + std::to_string(index) + "=\"\"";
    element += "/>\n";
    // A count of 0 adds no <a/> elements. The `element` copies are inserted before the first
    // "</e>", which is inside the innermost of the 246 elements. Between q's declaration on <w>
    // and these attributes lie 246 × 255 = 62,730 other declarations.
    std::string declarations = NamespaceDeclarations(246, 255, 0, true);
    return "<w xmlns:q=\"urn:q\">" + declarations.insert(declarations.find("</e>"), Repeated(element, count)) + "</w>";
}

// Documents are built by functions only when a case is measured, so skipped cases cost nothing.
// timeoutSeconds is the child's kill time; parameter-entities raises it to 600.
struct Case {
    std::string name;
    std::string description;
    std::function<std::string()> hostile;
    std::function<std::string()> control;
    double timeoutSeconds = 300;
};

std::vector<Case> Cases() {
    // The counts of entity references follow the document class's own bound, so these cases follow
    // it if that bound changes.
    const int references = XmlDocument::MaxEntityReferences;
    const std::string bigEntity = EntityDeclaration("e", std::string(160'000, 'a'));
    const std::string longNamespace = std::string(1000, 'u');
    const std::string spaces = std::string(10'000, ' ');
    return {
        {"entity-160k-32MiB", "2,000 references to a 160 kB entity, one an item, padded to 32 MiB by a comment",
         [=] { return Rss("<!DOCTYPE rss [" + bigEntity + "]>\n", Items(references, "&e;"), bodyCap); },
         [=] { return Rss("<!DOCTYPE rss [" + bigEntity + "]>\n", Items(references, "e"), bodyCap); }},
        {"one-character-9.9MB", "2,000 references to a 1-character entity through one 9.9 MB description",
         [=] {
             // The control below replaces each "&a;" with "aaa", which has the same length, so the
             // two documents match in size and differ only in the references.
             return Rss("<!DOCTYPE rss [" + EntityDeclaration("a", "a") + "]>\n",
                        Item(0, SpreadDescription(9'900'000, "&a;", references)));
         },
         [=] {
             return Rss("<!DOCTYPE rss [" + EntityDeclaration("a", "a") + "]>\n",
                        Item(0, SpreadDescription(9'900'000, "aaa", references)));
         }},
        {"namespace-default-2MB", "a 1,000-byte xmlns default for 500,000 empty elements, 2 MB",
         [=] {
             // The hostile case declares the default for x, the element that is repeated. The
             // control declares it for y, which never occurs, so its default is never applied
             // while the bytes stay the same.
             return Rss("<!DOCTYPE rss [<!ATTLIST x xmlns:m CDATA \"" + longNamespace + "\">]>\n",
                        Item(0, "d", Repeated("<x/>", 500'000)));
         },
         [=] {
             return Rss("<!DOCTYPE rss [<!ATTLIST y xmlns:m CDATA \"" + longNamespace + "\">]>\n",
                        Item(0, "d", Repeated("<x/>", 500'000)));
         }},
        {"parameter-entities-2MB", "700,000 references to a parameter entity of 10,000 spaces in the document type",
         [=] {
             // The control puts three spaces where each "%p;" is, so its document type has the
             // same 2.1 MB with nothing to expand.
             return Rss("<!DOCTYPE rss [" + EntityDeclaration("p", spaces, true) + Repeated("%p;", 700'000) + "]>\n",
                        Items(10, "d"));
         },
         [=] {
             return Rss("<!DOCTYPE rss [" + EntityDeclaration("p", spaces, true) + Repeated("   ", 700'000) + "]>\n",
                        Items(10, "d"));
         },
         600},
        {"attributes-100k", "100,000 attributes on one element (1 MB); control: 1,000 elements of 100",
         [=] { return Rss({}, Item(0, "d", ElementsWithAttributes("x", 100'000, 1))); },
         [=] { return Rss({}, Item(0, "d", ElementsWithAttributes("x", 100, 1000))); }},
        {"namespaces-in-scope-2.3MB",
         "300,000 elements inside 250 nested ones declaring 250 namespaces each; "
         "control: the 250 side by side",
         [=] { return Rss({}, Item(0, "d", NamespaceDeclarations(250, 250, 300'000, true))); },
         [=] { return Rss({}, Item(0, "d", NamespaceDeclarations(250, 250, 300'000, false))); }},
        {"listed-values-80k",
         "one attribute declaration listing 80,000 values (549 kB); control: the list as a default",
         [=] { return Rss("<!DOCTYPE rss [" + ListDeclarations(80'000, 1, true) + "]>\n", Items(10, "d")); },
         [=] { return Rss("<!DOCTYPE rss [" + ListDeclarations(80'000, 1, false) + "]>\n", Items(10, "d")); }},
        {"listed-notations-20k", "one attribute declaration listing 20,000 notations",
         [=] {
             // The enumeration here is a NOTATION type over 20,000 names. The control carries the
             // same list as a CDATA default.
             return Rss("<!DOCTYPE rss [<!ATTLIST item k NOTATION " + ListedValues(20'000) + " #IMPLIED>]>\n",
                        Items(10, "d"));
         },
         [=] { return Rss("<!DOCTYPE rss [" + ListDeclarations(20'000, 1, false) + "]>\n", Items(10, "d")); }},
        {"ebcdic-attributes-50k", "50,000 attributes on one element in IBM037 (539 kB); control: 500 elements of 100",
         [=] { return Encoded("IBM037", {}, Item(0, "d", ElementsWithAttributes("x", 50'000, 1))); },
         [=] { return Encoded("IBM037", {}, Item(0, "d", ElementsWithAttributes("x", 100, 500))); }},
        {"shift-jis-attributes-50k",
         "50,000 attributes on one element in Shift_JIS, after a declared name whose second byte is '['; "
         "control: 500 elements of 100",
         [=] {
             return Encoded("Shift_JIS", "<!DOCTYPE rss [<!ELEMENT \u30BC ANY>]>\n",
                            Item(0, "d", ElementsWithAttributes("x", 50'000, 1)));
         },
         [=] {
             return Encoded("Shift_JIS", "<!DOCTYPE rss [<!ELEMENT \u30BC ANY>]>\n",
                            Item(0, "d", ElementsWithAttributes("x", 100, 500)));
         }},
        {"prefixed-attributes-1.2MB",
         "32 elements of 255 prefixed attributes inside 246 nested ones declaring 255 prefixes each; "
         "control: the attributes unprefixed",
         [=] { return Rss({}, Item(0, "d", AttributesInNestedNamespaces(32, true))); },
         [=] { return Rss({}, Item(0, "d", AttributesInNestedNamespaces(32, false))); }},
        {"prefixed-attributes-32MiB", "the same with 66 elements, padded to 32 MiB",
         [=] { return Rss({}, Item(0, "d", AttributesInNestedNamespaces(66, true)), bodyCap); },
         [=] { return Rss({}, Item(0, "d", AttributesInNestedNamespaces(66, false)), bodyCap); }},
        {"listed-values-32MiB",
         "21,000 attribute declarations listing 256 values each, padded to 32 MiB; control: the lists as defaults",
         [=] { return Rss("<!DOCTYPE rss [" + ListDeclarations(256, 21'000, true) + "]>\n", Items(10, "d"), bodyCap); },
         [=] {
             return Rss("<!DOCTYPE rss [" + ListDeclarations(256, 21'000, false) + "]>\n", Items(10, "d"), bodyCap);
         }},
        // The worst documents within the bounds.
        {"listed-values-at-bound-32MiB",
         "1,200 attribute declarations listing 256 values each, padded to 32 MiB; control: the lists as defaults",
         [=] { return Rss("<!DOCTYPE rss [" + ListDeclarations(256, 1'200, true) + "]>\n", Items(10, "d"), bodyCap); },
         [=] {
             return Rss("<!DOCTYPE rss [" + ListDeclarations(256, 1'200, false) + "]>\n", Items(10, "d"), bodyCap);
         }},
        {"prefixed-attributes-at-bound",
         "2 elements of 255 prefixed attributes inside the 246 nested ones, within the bound for any document; "
         "control: the attributes unprefixed",
         [=] { return Rss({}, Item(0, "d", AttributesInNestedNamespaces(2, true))); },
         [=] { return Rss({}, Item(0, "d", AttributesInNestedNamespaces(2, false))); }},
        {"attributes-at-bound-9.6MB",
         "3,400 elements of 256 attributes, 9.6 MB (libxml2 refuses such an item past 10 MB by itself); control: "
         "elements of 8",
         [=] { return Rss({}, Item(0, "d", ElementsWithAttributes("x", 256, 3'400))); },
         [=] { return Rss({}, Item(0, "d", ElementsWithAttributes("x", 8, 104'000))); }},
        {"entities-at-bound-32MiB",
         "2,000 references to a 31 kB entity, one an item, padded to 32 MiB; control: 2,000 items of 16 kB text",
         [=] {
             // The control has no document type: its 2,000 items carry 16,000 literal characters
             // each, and both documents are padded to the same cap.
             return Rss("<!DOCTYPE rss [" + EntityDeclaration("e", std::string(31'000, 'a')) + "]>\n",
                        Items(references, "&e;"), bodyCap);
         },
         [=] { return Rss({}, Items(references, std::string(16'000, 'a')), bodyCap); }},
        {"joined-at-bound-32MiB", "2,000 references each joining one text, within the bound, padded to 32 MiB",
         [=] {
             // All references sit in one description after 32,000 x's, so each expansion joins
             // onto the same growing text.
             return Rss("<!DOCTYPE rss [" + EntityDeclaration("a", "a") + "]>\n",
                        Item(0, std::string(32'000, 'x') + Repeated("&a;", references)), bodyCap);
         },
         [=] {
             return Rss("<!DOCTYPE rss [" + EntityDeclaration("a", "a") + "]>\n",
                        Item(0, std::string(32'000, 'x') + Repeated("aaa", references)), bodyCap);
         }},
        {"namespaces-at-bound-0.8MB",
         "8,000 elements inside 250 nested ones declaring 250 namespaces each, "
         "within the bound for any document; control: the 250 side by side",
         [=] { return Rss({}, Item(0, "d", NamespaceDeclarations(250, 250, 8'000, true))); },
         [=] { return Rss({}, Item(0, "d", NamespaceDeclarations(250, 250, 8'000, false))); }},
        {"defaults-at-bound-32MiB", "a namespace and an attribute default on 130,000 elements, padded to 32 MiB",
         [=] {
             // As in namespace-default, the control's declaration names y, which never appears, so
             // none of the 130,000 elements receives the defaults.
             return Rss("<!DOCTYPE rss [<!ATTLIST x xmlns:m CDATA \"urn:m\" k CDATA \"v\">]>\n",
                        Item(0, "d", Repeated("<x/>", 130'000)), bodyCap);
         },
         [=] {
             return Rss("<!DOCTYPE rss [<!ATTLIST y xmlns:m CDATA \"urn:m\" k CDATA \"v\">]>\n",
                        Item(0, "d", Repeated("<x/>", 130'000)), bodyCap);
         }},
    };
}

// The child's work: the reading step of a poll on the file's bytes.
int ReadDocument(const QString& path) {
    // The exit code tells the outcome: 2 when the file cannot be opened, 1 when the reader refuses
    // the document with an Exception, and 0 when it is read. The printed line, with no newline, is
    // what Outcome shows.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    try {
        const XmlDocument document = XmlDocument::LoadFromBytes(file.readAll(), path);
        const FeedContent content = TAnalyseRSS::ReadFeedContent(document.Root());
        std::printf("read, %zu items", content.Items.size());
        return 0;
    } catch (const Exception& error) {
        std::printf("refused: %s", error.what());
        return 1;
    }
}

std::string Outcome(const ChildFigures& figures, const QString& outputFile) {
    // The time-out is checked first because a child killed at the time-out has not exited either.
    // Only a child that exited has output worth showing, cut to 110 bytes.
    if (figures.timedOut)
        return "killed at the time-out";
    if (!figures.exited)
        return "killed by signal " + std::to_string(figures.signal);
    QFile output(outputFile);
    output.open(QIODevice::ReadOnly);
    return output.readAll().left(110).toStdString();
}

void Measure(const QString& program, const QString& folder, const std::string& label, const std::string& document,
             double timeoutSeconds) {
    // Every document uses the same path and overwrites the last one. This works only because cases
    // run one after another.
    const QString path = folder + "/document.xml";
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(document.data(), static_cast<qint64>(document.size()));
    }
    ChildOptions options;
    options.timeoutSeconds = timeoutSeconds;
    options.addressSpaceBytes = addressSpaceLimit;
    options.outputFile = folder + "/output.txt";
    // The benchmark runs itself again with --read, so the reading happens in a process the kernel
    // measures alone.
    const ChildFigures figures = RunChild({program, "--read", path}, options);
    // Sizes are in decimal megabytes (divided by 1e6). Peak RSS converts kilobytes using 1024.
    std::printf("  %-8s %6.2f MB  cpu %8.2f s  peak RSS %8.1f MB  %s\n", label.c_str(), document.size() / 1e6,
                figures.cpuSeconds, figures.maxResidentKb / 1024.0, Outcome(figures, options.outputFile).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // mid(1) drops the program's own path. An invocation of exactly "--read FILE" is the child's.
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() == 2 && arguments[0] == "--read")
        return ReadDocument(arguments[1]);
    std::printf("each document read in a process of its own (address space limited to %lld GiB)\n",
                addressSpaceLimit >> 30);
    QTemporaryDir folder;
    for (const Case& one : Cases()) {
        // Names on the command line select cases; with none given, every case runs.
        if (!arguments.isEmpty() && !arguments.contains(QString::fromStdString(one.name)))
            continue;
        std::printf("%s: %s\n", one.name.c_str(), one.description.c_str());
        // hostile and control run under the same time-out and limit, one after the other, each in
        // a fresh process.
        Measure(application.applicationFilePath(), folder.path(), "hostile", one.hostile(), one.timeoutSeconds);
        Measure(application.applicationFilePath(), folder.path(), "control", one.control(), one.timeoutSeconds);
    }
    return 0;
}
