# Keyed data files of the installation (zorb.dat, zorb.lgo, zorbhlp.ind), made by zorbdat
# from the text descriptions <file>.txt beside this file. zorbdat writes a dependency file,
# so pictures and other files named in a description are tracked as well.
set(_zorb_datafile_outputs)
foreach(_zorb_df zorb.dat zorb.lgo zorbhlp.ind)
  set(_zorb_df_out ${ZORB_DATA_OUT}/${_zorb_df})
  set(_zorb_df_dep ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/zorb_datafiles.deps/${_zorb_df}.d)
  add_custom_command(
    OUTPUT ${_zorb_df_out}
    COMMAND zorbdat build ${CMAKE_CURRENT_SOURCE_DIR}/${_zorb_df}.txt ${_zorb_df_out}
            --depfile ${_zorb_df_dep}
    DEPENDS zorbdat ${CMAKE_CURRENT_SOURCE_DIR}/${_zorb_df}.txt
    DEPFILE ${_zorb_df_dep}
    COMMENT "Building keyed data file ${_zorb_df}"
    VERBATIM)
  list(APPEND _zorb_datafile_outputs ${_zorb_df_out})
endforeach()
add_custom_target(zorb_datafiles ALL DEPENDS ${_zorb_datafile_outputs})
