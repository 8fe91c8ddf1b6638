# Report designs of the installation: the project files under reports/, which zorb-install
# copies into a new station and zorb opens from the data folder's reports/.
set(_zorb_report_outputs)
file(GLOB _zorb_report_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/reports/*.zrp)
foreach(_f ${_zorb_report_files})
  get_filename_component(_n ${_f} NAME)
  add_custom_command(
    OUTPUT ${ZORB_DATA_OUT}/reports/${_n}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZORB_DATA_OUT}/reports
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_f} ${ZORB_DATA_OUT}/reports/${_n}
    DEPENDS ${_f}
    VERBATIM)
  list(APPEND _zorb_report_outputs ${ZORB_DATA_OUT}/reports/${_n})
endforeach()
add_custom_target(zorb_reportfiles ALL DEPENDS ${_zorb_report_outputs})
