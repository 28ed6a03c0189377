#pragma once

#include "platform/text/language.h"
#include "shell/link_label_widget.h"

#include <QWidget>

namespace nr4::shell {

struct DesktopContext;
class WindowRegistry;

// "Internet Guides": the tax authority's guide on non-resident withholding
// tax and its page on filing over the Internet. The same texts in both languages.
class GovtGuidesWindow : public QWidget {
public:
    explicit GovtGuidesWindow(Language language = Language::English, UrlOpener opener = {}, QWidget* parent = nullptr);
};

// "InternetGateway": the tax authority's Internet file transfer for filers,
// its English page in English and its French page in French.
class InternetGatewaysWindow : public QWidget {
public:
    explicit InternetGatewaysWindow(Language language, UrlOpener opener = {}, QWidget* parent = nullptr);
};

// "About Kestrin" (or the brand's "About Ravik"): the program, its version,
// whom to reach, and the legal notice.
class AboutWindow : public QWidget {
public:
    explicit AboutWindow(DesktopContext& ctx, UrlOpener opener = {}, QWidget* parent = nullptr);
};

// "?HELPGUIDES", "?INTERNETGATEWAY" and "?HELPABOUT". The opener is how their
// links reach the browser and the mail program; empty means the system's.
void registerInfoWindows(WindowRegistry& registry, UrlOpener opener = {});

}  // namespace nr4::shell
