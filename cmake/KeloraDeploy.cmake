# Values the deployment fixes: hosts, addresses and secrets. They are compiled into one
# generated header and never printed. Tests build with these same placeholders.
set(KELORA_API_HOST "https://api.kelora.invalid/" CACHE STRING "Default API host (ends in /)")
set(KELORA_HOST_FILE_URL "https://code.kelora.invalid/kelora/apihost.txt" CACHE STRING "API host file address")
set(KELORA_UPDATE_URL_BASE "https://code.kelora.invalid/kelora/update/" CACHE STRING "Update files folder")
set(KELORA_IMAGE_HOST "https://img.kelora.invalid/" CACHE STRING "Public image host (ends in /)")
set(KELORA_DEFAULT_COVER_URL "https://img.kelora.invalid/cover/default.png" CACHE STRING "Default book cover")
set(KELORA_SHAREBOOK_GUIDE_URL "https://www.kelora.invalid/guide/sharebook.html" CACHE STRING "")
set(KELORA_INSTALMENT_GUIDE_URL "https://www.kelora.invalid/guide/instalment.html" CACHE STRING "")
set(KELORA_REPEATTASK_GUIDE_URL "https://www.kelora.invalid/guide/repeattask.html" CACHE STRING "")
set(KELORA_PACKAGE_ID "com.brisenhall.kelora.fltlinux" CACHE STRING "Package id")
set(KELORA_VERSION_NAME "3.0.7" CACHE STRING "Version name")
set(KELORA_BUILD_NUMBER "700" CACHE STRING "Build number (an integer)")
set(KELORA_MARKET "linux" CACHE STRING "Market text")
set(KELORA_SIGN_SECRET_1 "test-secret-1" CACHE STRING "Request signing secret 1")
set(KELORA_SIGN_SECRET_2 "test-secret-2" CACHE STRING "Request signing secret 2")
set(KELORA_SIGN_SECRET_3 "test-secret-3" CACHE STRING "Request signing secret 3")
set(KELORA_SIGN_SECRET_4 "test-secret-4" CACHE STRING "Request signing secret 4")
set(KELORA_VERIFY_CODE_SALT "abc" CACHE STRING "Verification-code digest constant")
set(KELORA_CRASH_APP_SECRET "00000000-0000-0000-0000-000000000000" CACHE STRING "Crash-report app secret")
set(KELORA_SUPPORT_CONTACT "kelora_support" CACHE STRING "Support contact named in the login help text")

configure_file(${PROJECT_SOURCE_DIR}/cmake/deploy_config.h.in
  ${PROJECT_BINARY_DIR}/generated/deploy_config.h @ONLY)
