#pragma once

#include "HttpClient.h"

#include <QByteArray>
#include <QString>

class TWebBrowser;

// The whole answer (status, headers, body) to a GET of address with client, whatever its
// status: https over TLS with its certificate verified, http in the clear, so that nothing is
// ever read from a local file. Raises Exception "HttpOpenRequest failed. " plus the client's
// text when no answer arrives or a limit of the client is passed.
RawHttpResponse GetInternetResponse(HttpClient& client, const WebAddress& address);

// Empties stream, then appends the body of the answer to a GET of path on host, whatever its
// status, with a client of its own that follows redirects. The address is the scheme's name
// "://" host path (a port written in the host is used); without a host it raises
// "HttpOpenRequest failed. " without any request or name look-up.
void GetInternetFile(const QString& host, const QString& path, QByteArray& stream,
                     TransferScheme scheme = TransferScheme::Http);

// Empties stream, then writes the raw headers of the answer to a HEAD of path on host (status
// line and header lines, each ended by CR LF). Raises Exception "HttpQueryInfo failed. " plus
// the transfer layer's text when no answer arrives.
void GetInternetFileHead(const QString& host, const QString& path, QByteArray& stream,
                         TransferScheme scheme = TransferScheme::Http);

// Starts the browser's navigation to address, posting body (URL-encoded form data already)
// as application/x-www-form-urlencoded; returns at once.
void WebPostData(TWebBrowser& browser, const QString& address, const QString& body);
