# Moves the LV2 plug-in of the bundle SOURCE into the bundle BUNDLE: its binary and Turtle
# files are copied, its manifest is added to BUNDLE's (Turtle allows the prefixes again),
# and SOURCE goes. BUNDLE's manifest must be freshly written before each run.
file(GLOB moved ${SOURCE}/*)
list(FILTER moved EXCLUDE REGEX "/manifest\\.ttl$")
file(COPY ${moved} DESTINATION ${BUNDLE})
file(READ ${SOURCE}/manifest.ttl manifest)
file(APPEND ${BUNDLE}/manifest.ttl "\n${manifest}")
file(REMOVE_RECURSE ${SOURCE})
