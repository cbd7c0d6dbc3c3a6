// Page labels and page transitions.
#include "pdf/core/docwright.h"

void Docwright::SetLabel(std::int32_t PageLabel, const std::string& LabelPrefix,
                         std::int16_t FirstValue) {
    // Codes 1 to 5 pick the PDF numbering style: decimal, upper and lower Roman numerals, upper
    // and lower letters.
    static constexpr const char* kStyles[] = {" /S /D", " /S /R", " /S /r", " /S /A", " /S /a"};
    if (PageLabel < 1 || PageLabel > 5) return;
    // With a page open, CurrentPage already counts it, so its zero-based index is one less;
    // between pages, CurrentPage itself is the zero-based index of the page opened next, so the
    // label starts there.
    const std::int32_t index = content_.PageOpen ? pages_.CurrentPage - 1 : pages_.CurrentPage;
    inter_.PageLabels.push_back({index, kStyles[PageLabel - 1], LabelPrefix, FirstValue});
}

void Docwright::SetPageTransition(std::int32_t Transition, float ShowTime, float TransTime) {
    static constexpr const char* kStyles[] = {
        "/S /Split /Dm /H /M /I >> ", "/S /Split /Dm /V /M /I >> ", "/S /Split /Dm /H /M /O >> ",
        "/S /Split /Dm /V /M /O >> ", "/S /Wipe /Di 180 >> ",       "/S /Wipe /Di 0 >> ",
        "/S /Wipe /Di 270 >> ",       "/S /Wipe /Di 90 >> ",        "/S /Box /M /I >> ",
        "/S /Box /M /O >> ",          "/S /Blinds /Dm /H >> ",      "/S /Blinds /Dm /V >> ",
        "/S /Dissolve >> ",           "/S /Glitter /Di 0 >> ",      "/S /Glitter /Di 270 >> ",
        "/S /Glitter /Di 315 >> ",    "/S /R >> "};
    // A code outside the table would leave the dictionary open: the call is ignored.
    if (Transition < 0 || Transition > 17) return;
    // Code 0 gives an empty text, which clears any transition; code n takes kStyles[n - 1], so
    // code 5 writes the Wipe with /Di 180 after FormatNumber's text of TransTime.
    const std::string text = Transition == 0 ? std::string()
                                             : "<< /Type /Trans /D " + FormatNumber(TransTime) +
                                                   " " + kStyles[Transition - 1];
    // An open page gets its own transition; otherwise the values become the default for the pages
    // opened later.
    if (content_.PageOpen) {
        inter_.PageTransition = text;
        inter_.PageDuration = ShowTime;
    } else {
        inter_.DefaultTransition = text;
        inter_.DefaultDuration = ShowTime;
    }
}
