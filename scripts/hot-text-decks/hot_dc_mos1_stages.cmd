hot_dc_mos1_stages.cir /D
