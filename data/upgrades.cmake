# Upgrade scripts of the installation: the schema and seed SQL of core/sql encoded by
# zorbup, so that a new database gets its schema the same way as every upgrade.
# The order of the sources is the order of the script lines; later changes are appended.
set(_zorb_sql ${PROJECT_SOURCE_DIR}/core/sql)
set(_zorb_up_zorb ${_zorb_sql}/zorb.sql ${_zorb_sql}/zorb-params.sql ${_zorb_sql}/zorb-lang.sql
    ${_zorb_sql}/zorb-lang-windows.sql ${_zorb_sql}/zorb-lang-records.sql
    ${_zorb_sql}/zorb-lang-messages.sql ${_zorb_sql}/zorb-more.sql)
set(_zorb_up_merleg ${_zorb_sql}/merleg.sql)

add_custom_command(
  OUTPUT ${ZORB_DATA_OUT}/zorb.up
  COMMAND zorbup ${ZORB_DATA_OUT}/zorb.up "zorb.up: program database" ${_zorb_up_zorb}
  DEPENDS zorbup ${_zorb_up_zorb}
  COMMENT "Encoding zorb.up"
  VERBATIM)
add_custom_command(
  OUTPUT ${ZORB_DATA_OUT}/merleg.up
  COMMAND zorbup ${ZORB_DATA_OUT}/merleg.up "merleg.up: weighing database" ${_zorb_up_merleg}
  DEPENDS zorbup ${_zorb_up_merleg}
  COMMENT "Encoding merleg.up"
  VERBATIM)
add_custom_target(zorb_upgrades ALL DEPENDS ${ZORB_DATA_OUT}/zorb.up ${ZORB_DATA_OUT}/merleg.up)
