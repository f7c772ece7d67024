# The fonts that ship with the application, copied into the build's assets folder:
# Noto Sans CJK (its simplified Chinese face is the application font) and Noto Sans
# from Debian's font packages, the two icon fonts from their npm packages
# (scripts/icon_fonts.sh, into third_party/, outside git), and their licence texts;
# also the crypto currencies' pictures from their npm package.

set(VOMA_ASSETS_DIR ${PROJECT_BINARY_DIR}/assets)
set(VOMA_ICON_FONTS ${PROJECT_SOURCE_DIR}/third_party/icon-fonts/node_modules)
set(VOMA_TABLER_FONT ${VOMA_ICON_FONTS}/@tabler/icons-webfont/dist/fonts/tabler-icons.ttf)
set(VOMA_PHOSPHOR_FONT ${VOMA_ICON_FONTS}/@phosphor-icons/web/src/duotone/Phosphor-Duotone.ttf)

# The crypto currencies' marks (CC0 pictures), one per crypto currency of the table.
set(VOMA_CRYPTO_ICONS ${VOMA_ICON_FONTS}/cryptocurrency-icons)
set(VOMA_CRYPTO_CODES btc eth usdt usdc bnb xrp sol trx doge ada)

if(NOT EXISTS ${VOMA_TABLER_FONT} OR NOT EXISTS ${VOMA_PHOSPHOR_FONT} OR NOT EXISTS ${VOMA_CRYPTO_ICONS}/svg/color/btc.svg)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/icon_fonts.sh RESULT_VARIABLE icon_fonts_result)
  if(NOT icon_fonts_result EQUAL 0)
    message(FATAL_ERROR "The icon fonts are missing; run scripts/setup.sh")
  endif()
endif()

find_file(VOMA_NOTO_CJK_REGULAR NotoSansCJK-Regular.ttc PATHS /usr/share/fonts/opentype/noto NO_DEFAULT_PATH)
find_file(VOMA_NOTO_CJK_BOLD NotoSansCJK-Bold.ttc PATHS /usr/share/fonts/opentype/noto NO_DEFAULT_PATH)
find_file(VOMA_NOTO_SANS NotoSans-Regular.ttf PATHS /usr/share/fonts/truetype/noto NO_DEFAULT_PATH)
foreach(font VOMA_NOTO_CJK_REGULAR VOMA_NOTO_CJK_BOLD VOMA_NOTO_SANS)
  if(NOT ${font})
    message(FATAL_ERROR "${font} not found: install fonts-noto-cjk and fonts-noto-core (scripts/setup.sh)")
  endif()
endforeach()

foreach(font ${VOMA_NOTO_CJK_REGULAR} ${VOMA_NOTO_CJK_BOLD} ${VOMA_NOTO_SANS} ${VOMA_TABLER_FONT} ${VOMA_PHOSPHOR_FONT})
  get_filename_component(name ${font} NAME)
  configure_file(${font} ${VOMA_ASSETS_DIR}/fonts/${name} COPYONLY)
endforeach()

# Licence texts: the OFL of the Noto fonts from the Debian packages, when their
# documentation is installed, and the licences of the icon fonts.
foreach(pair "fonts-noto-cjk|NotoSansSC-OFL.txt" "fonts-noto-core|NotoSans-OFL.txt")
  string(REPLACE "|" ";" pair ${pair})
  list(GET pair 0 package)
  list(GET pair 1 licence)
  if(EXISTS /usr/share/doc/${package}/copyright)
    configure_file(/usr/share/doc/${package}/copyright ${VOMA_ASSETS_DIR}/fonts/${licence} COPYONLY)
  endif()
endforeach()
configure_file(${VOMA_ICON_FONTS}/@tabler/icons-webfont/LICENSE ${VOMA_ASSETS_DIR}/fonts/tabler-icons-LICENSE.txt COPYONLY)
configure_file(${VOMA_ICON_FONTS}/@phosphor-icons/web/LICENSE ${VOMA_ASSETS_DIR}/fonts/PhosphorDuotone-LICENSE.txt COPYONLY)

foreach(code ${VOMA_CRYPTO_CODES})
  configure_file(${VOMA_CRYPTO_ICONS}/svg/color/${code}.svg ${VOMA_ASSETS_DIR}/crypto/${code}.svg COPYONLY)
endforeach()
configure_file(${VOMA_CRYPTO_ICONS}/LICENSE.md ${VOMA_ASSETS_DIR}/crypto/cryptocurrency-icons-LICENSE.txt COPYONLY)
