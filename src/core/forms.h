// The other four windows as designed: their captions, texts, and the places
// and sizes of their controls at 96 dots per inch, in client coordinates.
// Every front end builds its dialogs from these.
#pragma once

#include "core/layout.h"
#include "core/link.h"

namespace pendlik::forms {

// The program's version as the help window shows it.
inline constexpr char16_t kVersion[] = u"" PENDLIK_VERSION;

struct Size {
    int width, height;
};
struct Box {
    int x, y, width, height;
};

// A label's place; its size follows its text.
struct LabelAt {
    const char16_t* text;
    int x, y;
};

// The strip has no caption bar: this is the name the desktop and the boxes show.
inline constexpr char16_t kGameCaption[] = u"Pendlik";
inline constexpr char16_t kHelpButtonCaption[] = u"?";
inline constexpr char16_t kOk[] = u"OK";
inline constexpr char16_t kClose[] = u"Zavřít";

namespace settings {
inline constexpr char16_t kCaption[] = u"Nastavení";
inline constexpr Size kClient{160, 57};
inline constexpr LabelAt kLabel{u"Měřítko:", 8, 8};
inline constexpr Box kField{8, 24, 57, 22};  // the arrows sit at its right end
inline constexpr LabelAt kRatio{u":1", 67, 27};
inline constexpr Box kOkButton{80, 24, 75, 25};
}  // namespace settings

namespace table {
inline constexpr char16_t kCaption[] = u"Tabulka  nejlepších hráčů";
inline constexpr Size kClient{224, 214};
// Bold headings.
inline constexpr LabelAt kHeadings[] = {{u"Pozice", 8, 8}, {u"Jméno", 64, 8}, {u"Body", 184, 8}};
// Row k (1 … 10): "k." at placeX, the name at nameX, the score at scoreX.
inline constexpr int kPlaceX = 8;
inline constexpr int kNameX = 64;
inline constexpr int kScoreX = 184;
inline constexpr int rowY(int k) {
    return 8 + 16 * k;
}
inline constexpr Box kCloseButton{144, 184, 75, 25};
}  // namespace table

namespace name {
inline constexpr char16_t kCaption[] = u"Zadejte jméno";
inline constexpr Size kClient{169, 111};
inline constexpr LabelAt kPrompt[] = {{u"Dosáhl jste umístění v tabulce", 8, 8},
                                      {u"nejlepších hráčů. Prosím zadejte", 8, 24},
                                      {u"své jméno:", 8, 40}};
inline constexpr Box kField{8, 56, 153, 21};
inline constexpr Box kOkButton{88, 80, 75, 25};
}  // namespace name

namespace help {
inline constexpr char16_t kCaptionStart[] = u"Nápověda Pendlik ";  // then the version
inline constexpr Size kClient{457, 383};
inline constexpr Box kText{8, 8, 441, 305};
inline constexpr Box kPicture{0, 313, 35, 64};
inline constexpr char16_t kCreditEnd[] = u", autoři: tým Pendlik";  // after "Pendlik <version>"
inline constexpr Box kCredit{40, 328, 281, 13};
inline constexpr Box kMailLink{40, 344, 101, 13};
inline constexpr Box kWebLink{40, 360, 156, 13};
inline constexpr Box kCloseButton{376, 352, 75, 25};
// The authors' addresses, as the build sets them.
inline constexpr char16_t kAuthorMail[] = u"" PENDLIK_MAIL;
inline constexpr char16_t kAuthorWeb[] = u"" PENDLIK_WEB_HOST;
inline constexpr char16_t kMailSubject[] = u"Program Pendlik";
inline Text caption() {
    return Text(kCaptionStart) + kVersion;
}
inline Text credit() {
    return Text(u"Pendlik ") + kVersion + kCreditEnd;
}
// The authors' mail, with the program in the subject.
inline LinkLabelProperties mailLink() {
    LinkLabelProperties p;
    p.link.type = LinkType::Mail;
    p.link.mailSubject = kMailSubject;
    p.setHyperLink(kAuthorMail);
    return p;
}
// The authors' web, its caption with the scheme.
inline LinkLabelProperties webLink() {
    LinkLabelProperties p;
    p.caption = Text(u"http://") + kAuthorWeb;
    p.link.type = LinkType::Http;
    p.setHyperLink(kAuthorWeb);
    return p;
}
}  // namespace help

// Where a page is the program's screen, what the page says once the game has
// ended, and its button that starts the game again.
namespace ended {
inline constexpr char16_t kText[] = u"Hra skončila.";
inline constexpr char16_t kAgain[] = u"Hrát znovu";
}  // namespace ended

}  // namespace pendlik::forms
