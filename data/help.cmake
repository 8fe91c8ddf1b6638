# Help of the installation: the HTML pages of each language under hlp/zorb-<code>/ and the
# user manual PDF made from the same pages by zorbhelppdf.
set(_zorb_help_outputs)
foreach(_zorb_lang hu en ro)
  set(_zorb_help_src ${CMAKE_CURRENT_SOURCE_DIR}/help/${_zorb_lang})
  set(_zorb_help_dst ${ZORB_DATA_OUT}/hlp/zorb-${_zorb_lang})
  file(GLOB _zorb_help_files CONFIGURE_DEPENDS ${_zorb_help_src}/*.htm ${_zorb_help_src}/*.css)
  foreach(_f ${_zorb_help_files})
    get_filename_component(_n ${_f} NAME)
    add_custom_command(
      OUTPUT ${_zorb_help_dst}/${_n}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_zorb_help_dst}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_f} ${_zorb_help_dst}/${_n}
      DEPENDS ${_f}
      VERBATIM)
    list(APPEND _zorb_help_outputs ${_zorb_help_dst}/${_n})
  endforeach()
  set(_zorb_manual ${ZORB_DATA_OUT}/hlp/korvan_felhasznaloi_kezikonyv-${_zorb_lang}.pdf)
  add_custom_command(
    OUTPUT ${_zorb_manual}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZORB_DATA_OUT}/hlp
    COMMAND zorbhelppdf ${_zorb_help_src}/pages.txt ${_zorb_manual}
    DEPENDS zorbhelppdf ${_zorb_help_src}/pages.txt ${_zorb_help_files}
    COMMENT "Building the user manual ${_zorb_lang}"
    VERBATIM)
  list(APPEND _zorb_help_outputs ${_zorb_manual})
endforeach()
add_custom_target(zorb_help ALL DEPENDS ${_zorb_help_outputs})
