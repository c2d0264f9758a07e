#pragma once
// The full text of a county advisory: its document, named by the alert feed, downloaded to a
// file of its own for each request and shown in the text viewer.

#include <string>

namespace sq {

// True for an address that may be fetched for an advisory: http or https on a known service host.
bool IsAdvisoryDocumentUrl(const std::string& Url);

// The text between the first "<description>" and the first "</description>" after it; the whole
// text when it has no such pair.
std::string AdvisoryDescription(const std::string& Document);

// Downloads the advisory document at Url into its own file in the cache folder and shows its
// description in the text viewer titled "Advisory Text" on the main thread once it has arrived.
// An address refused by IsAdvisoryDocumentUrl, and a failed download, show a message saying so.
void OpenAdvisoryText(const std::string& Url);

}  // namespace sq
