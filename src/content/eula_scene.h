// The licence scene "EULA": a welcome, the Terms, Privacy and Licence buttons, each opening its
// text in a window over a backdrop with an Okay button, and Accept, which goes on to "MainMenu".
// The texts are the files of assets/legal, with their link tags.
#pragma once

#include <string>

namespace qm {
class Engine;
}

namespace qm::content {

// The files of the three windows, in the built assets' "legal" folder.
inline constexpr char kTermsOfUseFile[] = "terms_of_use.txt";
inline constexpr char kPrivacyPolicyFile[] = "privacy_policy.txt";
inline constexpr char kLicenceAgreementFile[] = "licence_agreement.txt";

void BuildEulaScene(Engine& engine);

// A legal text's markup from `folder`/`file`; when it cannot be read, a line that says so
// (and one warning naming the file and why).
std::string LoadLegalText(const std::string& folder, const char* file);

}  // namespace qm::content
