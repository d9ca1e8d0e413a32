#pragma once

#include <QByteArray>
#include <QString>

class TWebBrowser;

// Empties stream, then appends the body of the answer to a GET of path on host, whatever its
// status; redirects are followed. The address is scheme "://" host path: a port written in
// the host is used, and an https address is fetched over TLS with its certificate verified.
// Raises Exception "HttpOpenRequest failed. " plus the transfer layer's text when no answer
// arrives (stream left empty).
void GetInternetFile(const QString& host, const QString& path, QByteArray& stream,
                     const QString& scheme = QStringLiteral("http"));

// Empties stream, then writes the raw headers of the answer to a HEAD of path on host (status
// line and header lines, each ended by CR LF). Raises Exception "HttpQueryInfo failed. " plus
// the transfer layer's text when no answer arrives.
void GetInternetFileHead(const QString& host, const QString& path, QByteArray& stream,
                         const QString& scheme = QStringLiteral("http"));

// Starts the browser's navigation to address, posting body (URL-encoded form data already)
// as application/x-www-form-urlencoded; returns at once.
void WebPostData(TWebBrowser& browser, const QString& address, const QString& body);
