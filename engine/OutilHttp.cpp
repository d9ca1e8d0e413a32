#include "OutilHttp.h"

#include "Exception.h"
#include "FixedFileInfo.h"
#include "HttpClient.h"
#include "MultipartFormData.h"
#include "StrToInt.h"
#include "WaitCursorHook.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>

namespace {

// One attempt: the complete answer, or an exception.
QByteArray Attempt(HttpClient& client, const QString& url, const MultipartFormData* formData, bool headOnly) {
    if (headOnly) {
        client.Head(url);
        return client.ResponseContentType().toUtf8();
    }
    if (formData != nullptr)
        return client.Post(url, *formData);
    return client.Get(url);
}

}  // namespace

bool HttpRequest(const std::string& url, QByteArray& destination, const MultipartFormData* formData, bool headOnly,
                 bool waitCursor, HttpClient* client) {
    std::unique_ptr<HttpClient> ownClient;
    if (client == nullptr) {
        ownClient = std::make_unique<HttpClient>();
        ownClient->SetHandleRedirects(true);
        client = ownClient.get();
    }
    const WaitCursorScope cursor(waitCursor);
    const QString address = QString::fromStdString(url);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            destination.append(Attempt(*client, address, formData, headOnly));
            return true;
        } catch (const std::exception&) {
            // The one repetition follows; a second failure is reported as false only.
        }
    }
    return false;
}

bool IsInternetAvailable() {
    return true;
}

std::string GetFileVersion(const std::string& fileName) {
    const auto block = ReadFixedFileInfo(QString::fromStdString(fileName));
    return block ? FileVersionText(*block).toStdString() : std::string();
}

std::string GetDelimitedField(int index, const std::string& text, char separator) {
    if (text.empty() || index == 0)
        return {};
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t found = rest.find(separator);
        if (found == std::string_view::npos)
            return index == 1 || index == -1 ? std::string(rest) : std::string();
        if (index == 1)
            return std::string(rest.substr(0, found));
        rest.remove_prefix(found + 1);
        if (index > 0)
            --index;
    }
    return {};
}

int CompareVersions(const QString& first, const QString& second) {
    const std::string firstText = first.toStdString();
    const std::string secondText = second.toStdString();
    const auto partCount = [](const std::string& text) {
        return text.empty() ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.end(), '.'));
    };
    if (partCount(firstText) != 4 || partCount(secondText) != 4)
        return -1;
    for (int part = 1; part <= 4; ++part) {
        int firstNumber = 0;
        int secondNumber = 0;
        try {
            firstNumber = StrToInt(GetDelimitedField(part, firstText, '.'));
            secondNumber = StrToInt(GetDelimitedField(part, secondText, '.'));
        } catch (const EConvertError&) {
            return -1;
        }
        if (secondNumber > firstNumber)
            return -1;
        if (firstNumber > secondNumber)
            return 1;
    }
    return 0;
}

std::string GetSecondsSince2000() {
    const std::time_t now = std::time(nullptr);
    std::tm reference{};
    reference.tm_mday = 1;
    reference.tm_mon = 0;
    reference.tm_year = 100;
    reference.tm_isdst = -1;
    const std::time_t start = std::mktime(&reference);
    const auto seconds = static_cast<std::int64_t>(std::trunc(std::difftime(now, start)));
    return std::to_string(seconds);
}

// The number starts at a random value and steps by one at each call, so that the store objects
// and temporary files of polls that start within the same second never share a name (random
// draws alone collide now and then, and a shared name fails the later store or mixes two
// polls' files).
std::string UniqueNameSuffix() {
    static std::atomic<std::uint32_t> next{QRandomGenerator::global()->bounded(std::uint32_t{100000})};
    return GetSecondsSince2000() + std::to_string(next.fetch_add(1) % 100000);
}
