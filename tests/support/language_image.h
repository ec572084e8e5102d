// Test helper: loads a language file made from the built-in image with an
// edit applied, written into a test folder and named by VAKLANG while it is
// read.
#pragma once
#include <string>

#include "runtime/errors/language_file.h"
#include "temp_dir.h"
#include "vak_home.h"

template <typename Edit>
void LoadEditedLanguage(const TempDir &dir, Edit edit) {
  std::string image(reinterpret_cast<const char *>(LNGImage()), LNG_IMAGE_SIZE);
  edit(image);
  std::string version("5.1.00");
  version.resize(10, '\0');
  image.replace(LNG_OFF_VERSION, 10, version);
  std::string path = dir.write("language.vak", image);
  ScopedEnv env("VAKLANG", path.c_str());
  LNGLoadFile();
}
