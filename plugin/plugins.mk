# What both plug-ins' Makefiles share, after each has set NAME, FILES_DSP, FILES_UI and
# UI_TYPE: the framework's rules, our flags and libraries, and the three formats.
include $(DPF_PATH)/Makefile.plugins.mk

BUILD_CXX_FLAGS += -I. $(VELTRANO_INCLUDES)
EXTRA_LIBS += $(VELTRANO_LIBS)

TARGETS = lv2 vst3 clap

all: $(TARGETS)
