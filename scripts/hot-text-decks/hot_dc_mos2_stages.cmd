hot_dc_mos2_stages.cir /D
