hot_ac_cmos_opamp.cir /A
