// The settings dialog: the three options and the language.
#pragma once

#include <string>
#include <vector>

#include "forms/forms.h"

class TmainForm;

class TconfigForm : public forms::Form {
public:
    explicit TconfigForm(TmainForm& mainForm);

    // File names beside the entries of comboLanguage: entry i is file i.
    std::vector<std::string> languageFileList;

    void formShow();
    void comboLanguageClick(forms::Component* sender = nullptr);
    void configOkClick(forms::Component* sender = nullptr);
    void configCancelClick(forms::Component* sender = nullptr);

private:
    std::string languageFolder() const;
    TmainForm& mainForm_;
    // The list shows the single disabled entry "none": there is no folder.
    bool noLanguageFolder_ = false;
};
