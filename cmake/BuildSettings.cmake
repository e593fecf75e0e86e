# Deployment values. The program reads no configuration at run time; these are compiled in and checked
# here, when the build is configured.

# A host under .invalid never resolves, so a development build never reaches anyone.
set(VANTORELLE_UPDATE_ENDPOINT
    "https://updates.vantorelle.invalid/downloads/vantorelle/update/latest.json"
    CACHE STRING "The https address of the update manifest")

# Development key: only its public half exists; its secret half was destroyed when it was made, so a
# development build accepts no release at all. Release builds set their own key.
set(VANTORELLE_UPDATER_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQjgwNjdCODUyMEExQTI0NApSV1JFb3FFZ2hYc0d1RkR1M0JRL2VzekJWd09UcWdzRjhndmtaRWNnUUVHalZpK2doSHB3cGFCVAo="
    CACHE STRING "The base64 form of the minisign public-key file that signs releases")

set(VANTORELLE_UPDATER_CA_FILE "" CACHE FILEPATH
    "An extra certificate authority the update client trusts (tests only); empty for the system's")

set(VANTORELLE_MAX_PACKAGE_BYTES "1073741824" CACHE STRING
    "The largest release package the updater downloads, in bytes")

if(NOT VANTORELLE_UPDATE_ENDPOINT MATCHES "^https://[^/?#]+/downloads/vantorelle/update/latest\\.json$")
  message(FATAL_ERROR "VANTORELLE_UPDATE_ENDPOINT must be an https address whose path is "
                      "/downloads/vantorelle/update/latest.json, not '${VANTORELLE_UPDATE_ENDPOINT}'")
endif()

string(LENGTH "${VANTORELLE_UPDATER_PUBKEY}" _pubkey_length)
if(NOT _pubkey_length EQUAL 152 OR NOT VANTORELLE_UPDATER_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "VANTORELLE_UPDATER_PUBKEY must be 152 characters of base64, "
                      "got ${_pubkey_length} characters")
endif()
# The decoded key must be a two-line minisign public-key file.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E echo_append "${VANTORELLE_UPDATER_PUBKEY}"
  COMMAND base64 -d
  OUTPUT_VARIABLE _pubkey_text RESULT_VARIABLE _pubkey_rc ERROR_QUIET)
if(NOT _pubkey_rc EQUAL 0 OR NOT _pubkey_text MATCHES "^untrusted comment: [^\n]*\nRW[A-Za-z0-9+/]+=*\n?$")
  message(FATAL_ERROR "VANTORELLE_UPDATER_PUBKEY does not decode to a minisign public-key file")
endif()

if(NOT VANTORELLE_MAX_PACKAGE_BYTES MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "VANTORELLE_MAX_PACKAGE_BYTES must be a positive number of bytes")
endif()
