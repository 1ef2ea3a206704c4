# The Debian package, made by CPack from the install rules:
#   cmake --build build --target package   ->  build/parlomatic_<version>_amd64.deb
# Library dependencies come from dpkg-shlibdeps; the rest are what the program
# loads or runs without linking it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parlomatic)
set(CPACK_PACKAGE_VENDOR Tallowmere)
set(CPACK_PACKAGE_CONTACT "Tallowmere <${PARLOMATIC_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Say a phrase and run the action bound to it")
set(CPACK_PACKAGE_DESCRIPTION
  "Parlomatic listens to the microphone, transcribes US English on the device and, when it hears\n"
  "one of the trigger phrases you defined, runs the action bound to it: a keyboard shortcut, an\n"
  "application, a web address or folder, a window or system command, a script or a macro.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PARLOMATIC_FEEDBACK_SERVICE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# With PARLOMATIC_SHIP_WHISPER, Whisper's CTranslate2 runtime and its OpenMP library ship in the package
# itself (from their registry package, not Debian's): dpkg-shlibdeps finds
# them there and asks for nothing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_SOURCE_DIR}/deps/whisper)
# Qt's X11 platform plugin, the speech model, the desktop's openers and
# settings tool, and xset for the display's power (libqt6svg6, which also
# holds the SVG icon loader, comes with the libraries).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, pocketsphinx-en-us, xdg-utils, libglib2.0-bin, x11-xserver-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, fonts-inter, fonts-comfortaa")
include(CPack)
